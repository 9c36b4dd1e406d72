#pragma once

#include "AudioChecks.h"

/** Measures what loading the module and creating instances cost a host, from a process that has
    loaded nothing else: the time (wall clock and CPU) and resident memory of the module load, of
    the first instance's create + init and of the later instances (kStartupInstances in all),
    and the memory of the module with one active instance and no editor. Prints one "name value"
    line per figure; checks only that every step works. */
void runStartupFigures (const HostOptions& options, CheckLog& log);

/** One active instance and no editor while the host's main loop idles: the CPU use and wake-ups
    of the plug-in's threads and of the host's main thread, printed as "name value" lines (and
    one "# thread" line per thread). Checks that nothing read the system fonts, and how the
    framework's message loop runs: with timer-support and posix-fd-support offered, from the
    host's main thread through the plug-in's descriptors and no timer; without, on a thread of
    the plug-in's that sleeps until there is work. */
void runIdleChecks (const HostOptions& options, CheckLog& log);

/** One active instance while the host's main loop idles, first with no editor, then with its
    editor open in a window of the host's (the host offering timer-support, and posix-fd-support
    unless --no-fd-support), then after the editor closed: the CPU use and wake-ups of the
    plug-in's threads and of the host's main thread in each of the three, as "name value" lines
    beginning with no_editor_, editor_ and closed_, and the wake-ups the open editor adds to the
    host's main thread. Needs an X display. */
void runIdleEditorFigures (const HostOptions& options, CheckLog& log);
