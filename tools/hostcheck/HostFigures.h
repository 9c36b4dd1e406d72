#pragma once

// Figures the test hosts print for the start-up benchmark (bench/startup), as "name value" lines,
// among them what a loaded plug-in costs a host that sits idle: the CPU use and wake-ups of the
// plug-in's threads (those started after the host's own) and of the host's main thread.

#include "ProcessUsage.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace hostcheck
{
/** Part of the file name of the library a download needs (libcurl), which must not be loaded
    while nothing is downloaded. */
constexpr const char* kNetworkLibrary = "libcurl";

/** Prints one figure as a "name value" line, the form the start-up benchmark collects. */
void printFigure (const char* name, double value);

/** A thread of the plug-in that sleeps until there is work waits in poll with no time limit or
    one at least this long: the shortest period, in milliseconds, at which a thread of the plug-in
    may wake without work. */
constexpr int kLongestIdleWakePeriodMs = 50;

/** Runs one turn of the host's loop (turn) until a thread that is not among hostThreads sleeps
    waiting for descriptors (isWaitingForDescriptors), or the guard has passed; true when one
    was seen. */
bool waitForSleepingPluginThread (const std::vector<ThreadSample>& hostThreads, const std::function<void()>& turn,
                                  std::chrono::milliseconds guard);

/** What the plug-in's threads and the host's main thread did while the host idled. */
struct IdleFigures
{
    double seconds = 0.0;
    double processCpuPercent = 0.0;
    int pluginThreads = 0;
    double pluginCpuPercent = 0.0;
    double pluginMostWakesPerSecond = 0.0; // the busiest thread of the plug-in's
    double pluginWakesPerSecond = 0.0;     // every thread of the plug-in's together
    double mainCpuPercent = 0.0;
    double mainWakesPerSecond = 0.0;
};

/** Runs the host's idle loop (runFor) for the given time and prints, as "name value" lines whose
    names begin with `prefix`, the CPU use (% of one core) and wake-ups per second of the
    plug-in's threads and of the host's main thread, and one "# thread" line per thread. */
IdleFigures reportIdleFigures (const std::vector<ThreadSample>& hostThreads, const std::function<void (double seconds)>& runFor,
                               double seconds, const std::string& prefix = "idle");
} // namespace hostcheck
