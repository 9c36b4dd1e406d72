#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace orbel
{

/** Turns the signals that ask a program to end (SIGTERM from a session manager, `kill` or a
    desktop logging out; SIGHUP when its terminal goes away) into a call on the message thread,
    so that the program quits through its message loop and saves what it holds, as it does for
    the close button. Without it, either signal ends the program at once.

    The signal handler only writes a byte into a pipe (what a handler may safely do); the
    message loop watches the pipe's other end and makes the call there. A signal that arrives
    while an earlier one is still being answered adds nothing.

    One at a time per process: the handlers are installed by the constructor and the previous
    ones put back by the destructor. Made and deleted on the message thread. */
class TerminationSignals
{
public:
    explicit TerminationSignals (std::function<void()> onRequestToQuit);
    ~TerminationSignals();

    /** True while an instance is installed. */
    static bool isInstalled() noexcept;

private:
    void drain();

    std::function<void()> onRequest;
    int pipeEnds[2] { -1, -1 };

    JUCE_DECLARE_NON_COPYABLE (TerminationSignals)
};

} // namespace orbel
