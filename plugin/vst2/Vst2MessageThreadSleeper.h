#pragma once

#include "plugin/EventLoopWaiter.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <mutex>

/** Lets the framework's plug-in message thread of the VST2 build sleep until there is work.

    The framework's VST2 client (compiled unchanged from the framework's sources) runs the message
    loop of a plug-in with no editor on a shared thread that looks for work every millisecond.
    This layer gives the loop one more descriptor of its own, a gate, whose callback the loop
    calls on each of its steps: on that thread the callback sleeps (EventLoopWaiter) until one of
    the loop's other descriptors has work or the thread is asked to stop, so the thread's step
    ends with work to do. While a host's thread drives the loop instead (an open editor: the
    client's host-driven steps dispatch until nothing is ready), the callback makes the gate not
    ready for kRetryMs, so that such a step ends; once the shared thread runs the loop again, the
    gate is ready for it within that time.

    One per process, made by install() (from the plug-in's VST2 entry, once the framework is
    initialised) and deleted with the framework's other objects at its shutdown, after the shared
    thread has stopped.
*/
class Vst2MessageThreadSleeper final : public juce::DeletedAtShutdown, private juce::Thread::Listener
{
public:
    /** Makes the process's sleeper unless there is one. Any thread, with the framework initialised. */
    static void install();

    ~Vst2MessageThreadSleeper() override;

    /** How long the gate stays not ready after a host's thread met it, in milliseconds. */
    static constexpr int kRetryMs = 50;

private:
    Vst2MessageThreadSleeper();

    void onGate();
    void exitSignalSent() override;

    int gateFd = -1; // a timer descriptor: ready once its time has come, until read
    EventLoopWaiter waiter;

    std::mutex lock;
    std::condition_variable gateLeft;
    bool inGate = false; // a thread is inside onGate
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE (Vst2MessageThreadSleeper)
};
