#pragma once

#include "AudioChecks.h"

/** Measures what loading the module and creating instances cost a host: the time of the module
    load and of each create + init, and the resident memory after each step, from a process that
    has loaded nothing else. Prints the figures; checks only that every step works. */
void runStartupFigures (const HostOptions& options, CheckLog& log);
