#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace orbel
{

/** A timer of the message thread that needs no thread of its own.

    The framework's timers are counted down by a thread of the framework's, which wakes for
    every due time of every timer and then posts a message to the message thread. This one is a
    timer descriptor of the kernel's that the message loop watches along with its other
    descriptors: when it is due, the loop itself wakes (once) and calls onTimer; nothing else
    wakes for it, and a stopped one costs nothing. Where a host runs the loop (a CLAP host's
    main thread through the plug-in's descriptors, a VST2 host's idle calls), the host wakes for
    it instead.

    Each start sets one due time (start() again to repeat): the caller decides when it is due
    next. The descriptor is made and handed to the loop at the first start and leaves the loop
    with the timer.

    Message thread only; made and deleted while the framework is initialised. */
class EventLoopTimer final
{
public:
    explicit EventLoopTimer (std::function<void()> onTimer);
    ~EventLoopTimer();

    /** Calls onTimer once, delayMs from now (0: as soon as the loop looks), replacing any due time
        set before. */
    void start (int delayMs);
    void stop();
    bool isRunning() const noexcept { return running; }

    /** True while the descriptor is handed to the message loop (from the first start). */
    bool isWatched() const noexcept { return fd >= 0; }

private:
    void fired();

    std::function<void()> onTimer;
    int fd = -1;
    bool running = false;
    // The loop may still call a callback it took before the descriptor left it (a batch of ready
    // descriptors whose earlier callback deleted this timer): it finds this emptied.
    std::shared_ptr<EventLoopTimer*> self = std::make_shared<EventLoopTimer*> (this);

    JUCE_DECLARE_NON_COPYABLE (EventLoopTimer)
};

} // namespace orbel
