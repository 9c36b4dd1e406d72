#pragma once

namespace orbel
{

/** The framework's timer thread, put to rest when it has nothing to do.

    The framework counts its timers down on a thread of its own, made by the first timer that
    starts. Once made it stays until the framework shuts down, and wakes ten times a second even
    when no timer runs: a plug-in whose editor has closed would go on waking its host's machine
    for as long as the plug-in is loaded. releaseIfIdle() ends that thread when no timer of the
    framework's runs; the next timer that starts makes a new one, as the first did.

    Message thread only. */
class FrameworkTimerThread
{
public:
    /** True while the framework has its timer thread. */
    static bool exists();

    /** The number of the framework's timers running now (0 without the thread). */
    static int countRunningTimers();

    /** Ends the timer thread when no timer runs; true when there is none afterwards. */
    static bool releaseIfIdle();
};

} // namespace orbel
