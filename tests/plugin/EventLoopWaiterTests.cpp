#include "plugin/EventLoopWaiter.h"
#include "tests/WaitGuard.h"
#include "tests/Watchdog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// A wait that must end is given this long at most (stretched by tests/WaitGuard.h): the event
// ends it much sooner.
constexpr std::chrono::seconds kGuard { 20 };
// A wait that must not end before its time.
constexpr int kQuietWaitMs = 100;

void dispatchEverythingDue()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
} // namespace

TEST (EventLoopWaiter, EndsForEveryKindOfWorkFromAnotherThreadAndOnlyThen)
{
    zapling::test::Watchdog watchdog (120);
    EventLoopWaiter waiter;
    int pipeFds[2] = { -1, -1 };
    ASSERT_EQ (pipe (pipeFds), 0);
    std::atomic<bool> messageRan { false };

    struct Case
    {
        const char* what;
        std::function<void()> fromAnotherThread;
    };

    const Case cases[] = {
        { "a message posted to the loop", [&] { juce::MessageManager::callAsync ([&] { messageRan = true; }); } },
        { "a wake-up", [&] { waiter.wake(); } },
        { "a descriptor the loop gains", [&] { juce::LinuxEventLoop::registerFdCallback (pipeFds[0], [] (int) {}); } },
        { "a descriptor the loop loses", [&] { juce::LinuxEventLoop::unregisterFdCallback (pipeFds[0]); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        dispatchEverythingDue();
        EXPECT_FALSE (waiter.wait (kQuietWaitMs)) << "nothing was due";

        std::thread other (c.fromAnotherThread);
        EXPECT_TRUE (waiter.wait (zapling::test::guardMs (kGuard)));
        other.join();
        dispatchEverythingDue();
    }

    EXPECT_TRUE (messageRan.load());
    close (pipeFds[0]);
    close (pipeFds[1]);
}

TEST (EventLoopWaiter, LeavesOutTheCallersOwnDescriptor)
{
    EventLoopWaiter waiter;
    int pipeFds[2] = { -1, -1 };
    ASSERT_EQ (pipe (pipeFds), 0);
    dispatchEverythingDue();
    juce::LinuxEventLoop::registerFdCallback (pipeFds[0], [] (int) {});
    waiter.wait (0); // takes the wake-up that the new descriptor caused

    // the pipe stays readable (nothing dispatches its callback here)
    ASSERT_EQ (write (pipeFds[1], "x", 1), 1);
    EXPECT_TRUE (waiter.wait (kQuietWaitMs)) << "a ready descriptor of the loop ends the wait";
    EXPECT_FALSE (waiter.wait (kQuietWaitMs, pipeFds[0])) << "unless it is the caller's own";

    juce::LinuxEventLoop::unregisterFdCallback (pipeFds[0]);
    close (pipeFds[0]);
    close (pipeFds[1]);
}
