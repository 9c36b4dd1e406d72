#pragma once

namespace orbel
{
/** Hands the framework the window-system events that wait in its connection's queue.

    The framework reads its connection to the X server when the connection becomes readable.
    Any call that waits for the server's reply (the framework's own, as a window closes) reads
    every event that has arrived meanwhile into the connection's queue, and nothing then makes
    the connection readable for them: they wait for the next event from outside. A window
    uncovered by a closed dialog stays unpainted until the mouse moves; in a test host that
    does not move it, for good.

    dispatch() is called on the message thread from a timer that runs while a window is open.
    It costs a look at the queue when the queue is empty. Without an X display it does nothing.
*/
class QueuedWindowEvents
{
public:
    /** Dispatches the events already queued, if any; true when there were some. Message
        thread. Anything may happen meanwhile that the events bring, the closing of the caller's
        window included: the caller touches nothing of its own afterwards. */
    static bool dispatch();
};
} // namespace orbel
