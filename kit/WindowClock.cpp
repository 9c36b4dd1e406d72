#include "kit/WindowClock.h"

#include "kit/FrameworkTimerThread.h"

#include <algorithm>
#include <cmath>

namespace orbel
{

namespace
{
WindowClock* instance = nullptr; // message thread
} // namespace

WindowClock::WindowClock() = default;

WindowClock::~WindowClock()
{
    instance = nullptr;
}

WindowClock& WindowClock::getInstance()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (instance == nullptr)
        instance = new WindowClock(); // deleted with the framework's other objects at its shutdown

    return *instance;
}

WindowClock* WindowClock::getInstanceWithoutCreating() noexcept
{
    return instance;
}

double WindowClock::now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

void WindowClock::addListener (Listener& listener, int periodMs)
{
    JUCE_ASSERT_MESSAGE_THREAD

    periodMs = juce::jmax (1, periodMs);

    if (getPeriodOf (listener) == periodMs)
        return;

    removeListener (listener);

    auto period = std::find_if (periods.begin(), periods.end(), [periodMs] (const Period& p) { return p.periodMs == periodMs; });

    if (period == periods.end())
        period = periods.insert (periods.end(), Period { periodMs, now() + periodMs, {} });

    period->listeners.push_back (&listener);
    checkingTimerThread = false;
    schedule();
}

void WindowClock::removeListener (Listener& listener)
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto period = periods.begin(); period != periods.end(); ++period)
    {
        auto& listeners = period->listeners;
        const auto found = std::find (listeners.begin(), listeners.end(), &listener);

        if (found == listeners.end())
            continue;

        listeners.erase (found);

        if (listeners.empty())
            periods.erase (period);

        if (periods.empty())
        {
            // The last window went: the framework's timers it used wind down by themselves,
            // after which their thread is let go.
            checkingTimerThread = FrameworkTimerThread::exists();
            nextCheckMs = now() + releaseCheckPeriodMs;
        }

        schedule();
        return;
    }
}

int WindowClock::getPeriodOf (const Listener& listener) const
{
    for (const auto& period : periods)
        if (std::find (period.listeners.begin(), period.listeners.end(), &listener) != period.listeners.end())
            return period.periodMs;

    return 0;
}

int WindowClock::getNumListeners() const
{
    int count = 0;

    for (const auto& period : periods)
        count += (int) period.listeners.size();

    return count;
}

void WindowClock::schedule()
{
    double due = -1.0;

    for (const auto& period : periods)
        due = due < 0.0 ? period.nextDueMs : std::min (due, period.nextDueMs);

    if (checkingTimerThread)
        due = due < 0.0 ? nextCheckMs : std::min (due, nextCheckMs);

    if (due < 0.0)
    {
        timer.stop();
        return;
    }

    // Rounded up: the descriptor fires at the due time or after it, never before.
    timer.start (juce::jmax (0, (int) std::ceil (due - now())));
}

void WindowClock::fired()
{
    const auto time = now();

    // The periods due now, their listeners taken before any is called: a listener may add or
    // remove listeners, or close a window (and so remove itself or others).
    std::vector<Listener*> due;

    for (auto& period : periods)
    {
        if (period.nextDueMs > time)
            continue;

        due.insert (due.end(), period.listeners.begin(), period.listeners.end());

        // The next due time of the period's own grid; one that was missed is skipped, not made up.
        period.nextDueMs += period.periodMs;

        if (period.nextDueMs <= time)
            period.nextDueMs = time + period.periodMs;
    }

    if (checkingTimerThread && nextCheckMs <= time)
    {
        checkingTimerThread = ! FrameworkTimerThread::releaseIfIdle();
        nextCheckMs = time + releaseCheckPeriodMs;
    }

    for (auto* listener : due)
        if (getPeriodOf (*listener) != 0)
            listener->windowClockTick();

    schedule();
}

} // namespace orbel
