#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace orbel
{

/** Saves a short while after the last of a run of changes, so that a program that is killed
    loses at most the last moments, without writing on every change and without waking while
    nothing changes.

    changed() may be called on any thread, the audio thread included: it adds to an atomic count
    and, for the first change after a save only, wakes the message thread through an eventfd
    (one write of eight bytes: no allocation, no lock). On the message thread a one-shot timer
    then waits for the changes to stop: a period in which more changes came starts another one;
    a quiet period ends in the save. No timer runs and nothing is written while nothing changes.

    Made, used and deleted on the message thread (but changed(), see above). */
class DebouncedSave : private juce::Timer
{
public:
    /** `save` is called on the message thread, `delayMs` after the last change. */
    explicit DebouncedSave (std::function<void()> save, int delayMs = kDelayMs);
    ~DebouncedSave() override;

    /** A change that is to be saved. Any thread; real-time safe. */
    void changed() noexcept;

    /** True while a change waits to be saved. */
    bool isPending() const noexcept { return due.load(); }
    /** True while nothing waits and no timer runs (message thread). */
    bool isIdle() const noexcept { return ! isPending() && ! isTimerRunning(); }

    /** Saves at once when a change waits (message thread). */
    void flush();

    /** The quiet time after the last change before the save: a killed program loses at most
        about this much (and a second more while changes kept coming). */
    static constexpr int kDelayMs = 1000;

private:
    void woken();
    void startWaiting();
    void timerCallback() override;

    std::function<void()> save;
    const int delayMs;
    int wakeFd = -1;

    // Any thread: counts every change.
    std::atomic<std::uint32_t> changes { 0 };
    // Any thread: raised by the first change after a save (which then wakes the message thread),
    // lowered on the message thread just before the save, so that a later change wakes it again.
    std::atomic<bool> due { false };
    // Message thread: the count when the current quiet period started.
    std::uint32_t changesAtPeriodStart = 0;

    JUCE_DECLARE_NON_COPYABLE (DebouncedSave)
};

} // namespace orbel
