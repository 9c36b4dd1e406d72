#pragma once

#include "plugin/EventLoopWaiter.h"

#include <juce_events/juce_events.h>

/** A thread of the plug-in's own that runs the framework's message loop, for hosts that do not
    run it from their main thread: it dispatches whatever is due, then sleeps until there is work
    (EventLoopWaiter), so that a host with nothing to do is not woken by it.

    start() and stop() come from the host's main thread; while stopped, the thread that stopped
    it is the framework's message thread.
*/
class ClapMessageThread final : private juce::Thread
{
public:
    ClapMessageThread();

    /** Stops the thread if it runs. */
    ~ClapMessageThread() override;

    /** Starts the thread and returns once it has become the framework's message thread. */
    void start();

    /** Ends the thread and waits for it; the calling thread becomes the message thread. */
    void stop();

    bool isRunning() const noexcept { return isThreadRunning(); }

private:
    void run() override;

    EventLoopWaiter waiter;
    juce::WaitableEvent becameMessageThread;

    JUCE_DECLARE_NON_COPYABLE (ClapMessageThread)
};
