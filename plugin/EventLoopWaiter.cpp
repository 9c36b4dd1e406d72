/*
 * Blocks a thread in one poll() over the message loop's descriptors and an eventfd of its own. A
 * wake or a change to the descriptor set is a write to that eventfd, whose counter stays raised
 * until wait() reads it, so a wake between two waits is kept.
 */
#include "plugin/EventLoopWaiter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

EventLoopWaiter::EventLoopWaiter()
{
    wakeFd = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    jassert (wakeFd >= 0);
    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
}

EventLoopWaiter::~EventLoopWaiter()
{
    // Comes before the close, so that no change notice writes to a closed descriptor.
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);

    if (wakeFd >= 0)
        close (wakeFd);
}

bool EventLoopWaiter::wait (int timeoutMs, int ignoredFd)
{
    std::vector<pollfd> watched;
    watched.push_back ({ wakeFd, POLLIN, 0 });

    for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        if (fd != ignoredFd)
            watched.push_back ({ fd, POLLIN, 0 });

    const auto ready = poll (watched.data(), static_cast<nfds_t> (watched.size()), timeoutMs);

    if (watched.front().revents != 0)
    {
        std::uint64_t count = 0;
        // One read resets the counter however many wakes added to it; without it the next poll
        // would return at once.
        [[maybe_unused]] const auto bytes = read (wakeFd, &count, sizeof (count)); // back to not ready
    }

    // A failed poll, such as one interrupted by a signal, gives -1 and counts as ready, so the
    // caller merely dispatches early.
    return ready != 0;
}

void EventLoopWaiter::wake() noexcept
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto bytes = write (wakeFd, &one, sizeof (one));
}

void EventLoopWaiter::fdCallbacksChanged()
{
    wake();
}
