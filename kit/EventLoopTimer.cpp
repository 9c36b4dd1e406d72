#include "kit/EventLoopTimer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace orbel
{

EventLoopTimer::EventLoopTimer (std::function<void()> callback) : onTimer (std::move (callback)) {}

EventLoopTimer::~EventLoopTimer()
{
    *self = nullptr;

    if (fd >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (fd);
        close (fd);
    }
}

void EventLoopTimer::start (int delayMs)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (fd < 0)
    {
        fd = timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);

        if (fd < 0)
            return;

        juce::LinuxEventLoop::registerFdCallback (fd, [alive = self] (int)
        {
            if (auto* timer = *alive)
                timer->fired();
        });
    }

    itimerspec when {};
    // A zero time would disarm the descriptor: the smallest one there is makes it due at once.
    when.it_value.tv_sec = delayMs > 0 ? delayMs / 1000 : 0;
    when.it_value.tv_nsec = delayMs > 0 ? (long) (delayMs % 1000) * 1000000L : 1L;
    running = timerfd_settime (fd, 0, &when, nullptr) == 0;
}

void EventLoopTimer::stop()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (fd >= 0 && running)
    {
        const itimerspec never {};
        timerfd_settime (fd, 0, &never, nullptr);

        // Due already and not yet seen by the loop: read, it is no longer ready.
        std::uint64_t expirations = 0;
        [[maybe_unused]] const auto bytes = read (fd, &expirations, sizeof (expirations));
    }

    running = false;
}

void EventLoopTimer::fired()
{
    std::uint64_t expirations = 0;

    // Not ready (stopped after the loop saw it): nothing is due.
    if (read (fd, &expirations, sizeof (expirations)) != (ssize_t) sizeof (expirations) || ! running)
        return;

    running = false;

    if (onTimer)
        onTimer();
}

} // namespace orbel
