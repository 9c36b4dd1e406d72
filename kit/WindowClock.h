#pragma once

#include "kit/EventLoopTimer.h"

#include <juce_events/juce_events.h>

#include <vector>

namespace orbel
{

/** The one clock that drives the periodic work of the module's windows.

    Each window polls on a period of its own, and a timer of its own for each would wake the
    machine at its own phase; this clock calls every listener of one period at the same due
    times, so that any number of them cost one wake-up per period. It runs on the message loop
    (EventLoopTimer), never on the framework's timer thread, and stops when no listener is left.

    While no listener is left the clock also looks, once every releaseCheckPeriodMs, whether the
    framework's timer thread has anything left to do, and lets it end once it has not
    (FrameworkTimerThread): a plug-in whose editor has closed wakes nothing.

    One per module, made on first use. Message thread only. */
class WindowClock final : private juce::DeletedAtShutdown
{
public:
    /** Called on every due time of the period it was added with. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void windowClockTick() = 0;
    };

    /** How often the framework's timer thread is looked at while no listener is left, in ms. */
    static constexpr int releaseCheckPeriodMs = 1000;

    static WindowClock& getInstance();
    /** The clock, or null when it was never made or is gone (the framework shut down). */
    static WindowClock* getInstanceWithoutCreating() noexcept;

    /** Calls the listener every periodMs (from periodMs after its first listener was added, on
        the same due times as every other listener of that period). Adding it again changes its
        period. */
    void addListener (Listener&, int periodMs);
    void removeListener (Listener&);

    /** The listener's period, or 0 when it does not listen. */
    int getPeriodOf (const Listener&) const;
    int getNumListeners() const;
    /** The number of different periods listened to: each costs its own wake-ups. */
    int getNumPeriods() const noexcept { return (int) periods.size(); }

    /** True while the clock waits for a due time (a listener's, or the next look at the
        framework's timer thread). */
    bool isRunning() const noexcept { return timer.isRunning(); }

    ~WindowClock() override;

private:
    WindowClock();

    struct Period
    {
        int periodMs = 0;
        double nextDueMs = 0.0;
        std::vector<Listener*> listeners;
    };

    void fired();
    void schedule();
    static double now();

    std::vector<Period> periods;
    bool checkingTimerThread = false; // no listener: looking at the framework's timer thread
    double nextCheckMs = 0.0;
    EventLoopTimer timer { [this] { fired(); } };

    JUCE_DECLARE_NON_COPYABLE (WindowClock)
};

} // namespace orbel
