/*
 * Measures what threads outside a given host list do while the host's loop runs, and prints the
 * results. A thread counts as the plug-in's when its id is missing from hostThreads, so that list
 * has to be sampled before the plug-in starts any thread. The wait looks at thread states between
 * turns of the loop, while the report takes one reading before runFor and one after it and works
 * on the differences.
 */
#include "HostFigures.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace hostcheck
{
namespace
{
using Clock = std::chrono::steady_clock;
} // namespace

void printFigure (const char* name, double value)
{
    std::printf ("%s %.3f\n", name, value);
    std::fflush (stdout);
}

bool waitForSleepingPluginThread (const std::vector<ThreadSample>& hostThreads, const std::function<void()>& turn,
                                  std::chrono::milliseconds guard)
{
    const auto end = Clock::now() + guard;

    for (;;)
    {
        for (const auto& t : sampleThreads())
            if (! containsThread (hostThreads, t.tid) && isWaitingForDescriptors (t.tid, kLongestIdleWakePeriodMs))
                return true;

        // Tested after the sample, so even a guard of zero looks at the threads once; a turn
        // already under way is not cut short.
        if (Clock::now() >= end)
            return false;

        turn();
    }
}

IdleFigures reportIdleFigures (const std::vector<ThreadSample>& hostThreads, const std::function<void (double seconds)>& runFor,
                               double seconds, const std::string& prefix)
{
    const auto before = sampleThreads();
    const double processCpuBefore = processCpuSeconds();
    const auto start = Clock::now();
    runFor (seconds);
    IdleFigures figures;
    // Rates use the time that really passed, as runFor may overrun: 0.2 s of CPU over 10 s gives 2
    // %.
    figures.seconds = std::chrono::duration<double> (Clock::now() - start).count();
    figures.processCpuPercent = 100.0 * (processCpuSeconds() - processCpuBefore) / figures.seconds;
    const auto after = sampleThreads();

    // A thread that started or ended during the run is missing from one sample and so from these
    // sums, though its CPU time still counts in processCpuPercent.
    for (const auto& t : activityBetween (before, after, figures.seconds))
    {
        std::printf ("# thread %-16s cpu %7.3f %%  wakes %8.1f /s\n", t.name.c_str(), t.cpuPercent, t.wakesPerSecond);

        if (! containsThread (hostThreads, t.tid))
        {
            ++figures.pluginThreads;
            figures.pluginCpuPercent += t.cpuPercent;
            figures.pluginWakesPerSecond += t.wakesPerSecond;
            figures.pluginMostWakesPerSecond = std::max (figures.pluginMostWakesPerSecond, t.wakesPerSecond);
        }
        else if (t.tid == static_cast<long> (getpid()))
        {
            // On Linux the main thread's id equals the process id.
            figures.mainCpuPercent = t.cpuPercent;
            figures.mainWakesPerSecond = t.wakesPerSecond;
        }
    }

    const auto print = [&prefix] (const char* name, double value) { printFigure ((prefix + "_" + name).c_str(), value); };
    print ("seconds", figures.seconds);
    print ("process_cpu_percent", figures.processCpuPercent);
    print ("plugin_threads", figures.pluginThreads);
    print ("plugin_threads_cpu_percent", figures.pluginCpuPercent);
    print ("plugin_thread_most_wakes_per_second", figures.pluginMostWakesPerSecond);
    print ("plugin_threads_wakes_per_second", figures.pluginWakesPerSecond);
    print ("main_thread_cpu_percent", figures.mainCpuPercent);
    print ("main_thread_wakes_per_second", figures.mainWakesPerSecond);
    return figures;
}
} // namespace hostcheck
