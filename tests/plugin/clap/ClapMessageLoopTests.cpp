#include "plugin/clap/ClapMessageLoop.h"
#include "tests/WaitGuard.h"
#include "tests/Watchdog.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>
#include <vector>

namespace
{
// Waits for the condition itself; this long at most (stretched by tests/WaitGuard.h).
constexpr std::chrono::seconds kGuard { 20 };
// One turn of a host's main loop waits this long at most, in milliseconds.
constexpr int kTurnMs = 10;

/** A host's side of posix-fd-support: the descriptors it was asked to watch. */
struct DescriptorHost
{
    DescriptorHost()
    {
        host.host_data = this;
        support.register_fd = [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
        {
            return flags == CLAP_POSIX_FD_READ && self (h).watched.insert (fd).second;
        };
        support.modify_fd = [] (const clap_host_t*, int, clap_posix_fd_flags_t) { return false; };
        support.unregister_fd = [] (const clap_host_t* h, int fd) { return self (h).watched.erase (fd) > 0; };
    }

    static DescriptorHost& self (const clap_host_t* h) { return *static_cast<DescriptorHost*> (h->host_data); }

    /** One turn of the host's main loop: calls back for every watched descriptor that is ready. */
    void turn (ClapMessageLoop& loop)
    {
        std::vector<pollfd> fds;

        for (const auto fd : watched)
            fds.push_back ({ fd, POLLIN, 0 });

        poll (fds.data(), (nfds_t) fds.size(), kTurnMs);

        for (const auto& p : fds)
            if (p.revents != 0)
                loop.onDescriptor (p.fd);
    }

    std::set<int> loopDescriptors() const
    {
        const auto fds = juce::LinuxEventLoopInternal::getRegisteredFds();
        return { fds.begin(), fds.end() };
    }

    clap_host_t host {};
    clap_host_posix_fd_support_t support {};
    std::set<int> watched;
};

bool turnUntil (const std::function<bool()>& done, const std::function<void()>& turn)
{
    const auto end = std::chrono::steady_clock::now() + zapling::test::guard (kGuard);

    while (! done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        turn();
    }

    return true;
}

bool onMessageThread()
{
    return juce::MessageManager::getInstance()->isThisTheMessageThread();
}

/** The thread a message posted now runs on, once `turn` has let it run. */
std::thread::id threadOfNextMessage (const std::function<void()>& turn)
{
    std::atomic<bool> ran { false };
    std::thread::id where;
    juce::MessageManager::callAsync ([&] { where = std::this_thread::get_id(); ran = true; });
    EXPECT_TRUE (turnUntil ([&] { return ran.load(); }, turn));
    return where;
}
} // namespace

TEST (ClapMessageLoop, AHostThatWatchesDescriptorsRunsTheLoopOnItsMainThreadAndFollowsItsDescriptors)
{
    zapling::test::Watchdog watchdog (120);
    DescriptorHost a;
    ClapMessageLoop loop;
    loop.attach (&a.host, &a.support);

    EXPECT_TRUE (loop.isRunByHost());
    EXPECT_TRUE (onMessageThread());
    EXPECT_EQ (a.watched, a.loopDescriptors());
    EXPECT_EQ (threadOfNextMessage ([&] { a.turn (loop); }), std::this_thread::get_id());

    // a descriptor the loop gains, on another thread, reaches the host's main loop and is served there
    int pipeFds[2] = { -1, -1 };
    ASSERT_EQ (pipe (pipeFds), 0);
    std::atomic<bool> served { false };
    std::thread other ([&] { juce::LinuxEventLoop::registerFdCallback (pipeFds[0], [&] (int fd) { char c; served = read (fd, &c, 1) == 1; }); });
    other.join();
    EXPECT_TRUE (turnUntil ([&] { return a.watched.count (pipeFds[0]) > 0; }, [&] { a.turn (loop); }));
    ASSERT_EQ (write (pipeFds[1], "x", 1), 1);
    EXPECT_TRUE (turnUntil ([&] { return served.load(); }, [&] { a.turn (loop); }));

    // and one it loses is given back
    juce::LinuxEventLoop::unregisterFdCallback (pipeFds[0]);
    EXPECT_TRUE (turnUntil ([&] { return a.watched.count (pipeFds[0]) == 0; }, [&] { a.turn (loop); }));
    EXPECT_EQ (a.watched, a.loopDescriptors());

    loop.detach (&a.host);
    EXPECT_TRUE (a.watched.empty());
    close (pipeFds[0]);
    close (pipeFds[1]);
}

TEST (ClapMessageLoop, TheDescriptorsMoveToAnotherHostWhenTheirsLeaves)
{
    DescriptorHost a, b;
    ClapMessageLoop loop;
    loop.attach (&a.host, &a.support);
    loop.attach (&b.host, &b.support);
    EXPECT_FALSE (a.watched.empty());
    EXPECT_TRUE (b.watched.empty()) << "one host watches them";

    loop.detach (&a.host);
    EXPECT_TRUE (a.watched.empty());
    EXPECT_EQ (b.watched, b.loopDescriptors());
    EXPECT_TRUE (loop.isRunByHost());

    loop.detach (&b.host);
    EXPECT_TRUE (b.watched.empty());
}

TEST (ClapMessageLoop, WithoutSuchAHostAThreadOfThePluginsRunsTheLoopUntilTheHostsMainThreadTakesItOver)
{
    zapling::test::Watchdog watchdog (120);
    clap_host_t plainHost {};
    ClapMessageLoop loop;
    const auto sleep = [] { std::this_thread::sleep_for (std::chrono::milliseconds (kTurnMs)); };

    loop.attach (&plainHost, nullptr);
    EXPECT_FALSE (loop.isRunByHost());
    EXPECT_FALSE (onMessageThread());
    const auto ownThread = threadOfNextMessage (sleep);
    EXPECT_NE (ownThread, std::this_thread::get_id());

    {
        // an editor open: the host's timer drives the loop from its main thread
        const ClapMessageLoop::HostDriven driven (loop);
        EXPECT_TRUE (onMessageThread());
        EXPECT_EQ (threadOfNextMessage ([&] { loop.dispatchPending(); }), std::this_thread::get_id());
    }

    EXPECT_FALSE (onMessageThread());
    EXPECT_NE (threadOfNextMessage (sleep), std::this_thread::get_id());

    // a host that watches descriptors, joining later, takes the loop over for good
    DescriptorHost a;
    loop.attach (&a.host, &a.support);
    EXPECT_TRUE (onMessageThread());
    EXPECT_EQ (a.watched, a.loopDescriptors());

    loop.detach (&a.host);
    EXPECT_FALSE (onMessageThread()) << "back to the plug-in's own thread";
    loop.detach (&plainHost);
    EXPECT_TRUE (onMessageThread()) << "with no host left, the thread that let go is the message thread";
}
