#pragma once

#include <juce_events/juce_events.h>

// The framework's internal hooks into its run loop; that header has no include guard, so the
// project includes it here only.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

/** Lets the thread that runs the framework's message loop in a plug-in sleep until there is work.

    The framework's own plug-in message thread looks for work every millisecond, waking a core a
    thousand times a second in a host that has nothing to do. The loop's work all arrives on file
    descriptors it watches (its message queue, which its timers also post to, and the X server's
    connection), so a wait on those descriptors sees every piece of work come in. wait() blocks
    until one of them has something to read, wake() is called or the time limit passes;
    descriptors the loop adds or removes meanwhile end the wait, so that the caller dispatches
    and waits again with the new set.

    One thread waits at a time; wake() may come from any thread. Made and deleted while the
    framework is initialised (its run loop exists).
*/
class EventLoopWaiter final : private juce::LinuxEventLoopInternal::Listener
{
public:
    EventLoopWaiter();
    ~EventLoopWaiter() override;

    /** Waits until a descriptor of the loop (other than ignoredFd, a descriptor of the caller's
        own, -1 for none) is ready to read, until woken, or for at most timeoutMs (-1: no limit).
        Returns false when the time ran out with nothing ready. */
    bool wait (int timeoutMs, int ignoredFd = -1);

    /** Ends the wait in progress, or else the next one at once. Any thread. */
    void wake() noexcept;

private:
    void fdCallbacksChanged() override;

    int wakeFd = -1;

    JUCE_DECLARE_NON_COPYABLE (EventLoopWaiter)
};
