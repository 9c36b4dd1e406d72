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

        if (Clock::now() >= end)
            return false;

        turn();
    }
}

void reportIdleFigures (const std::vector<ThreadSample>& hostThreads, const std::function<void (double seconds)>& runFor,
                        double seconds)
{
    const auto before = sampleThreads();
    const double processCpuBefore = processCpuSeconds();
    const auto start = Clock::now();
    runFor (seconds);
    const double elapsed = std::chrono::duration<double> (Clock::now() - start).count();
    const auto after = sampleThreads();

    double pluginCpu = 0.0, mainCpu = 0.0, mostWakes = 0.0, mainWakes = 0.0;
    int pluginThreads = 0;

    for (const auto& t : activityBetween (before, after, elapsed))
    {
        std::printf ("# thread %-16s cpu %7.3f %%  wakes %8.1f /s\n", t.name.c_str(), t.cpuPercent, t.wakesPerSecond);

        if (! containsThread (hostThreads, t.tid))
        {
            ++pluginThreads;
            pluginCpu += t.cpuPercent;
            mostWakes = std::max (mostWakes, t.wakesPerSecond);
        }
        else if (t.tid == static_cast<long> (getpid()))
        {
            mainCpu = t.cpuPercent;
            mainWakes = t.wakesPerSecond;
        }
    }

    printFigure ("idle_seconds", elapsed);
    printFigure ("idle_process_cpu_percent", 100.0 * (processCpuSeconds() - processCpuBefore) / elapsed);
    printFigure ("idle_plugin_threads", pluginThreads);
    printFigure ("idle_plugin_threads_cpu_percent", pluginCpu);
    printFigure ("idle_plugin_thread_most_wakes_per_second", mostWakes);
    printFigure ("idle_main_thread_cpu_percent", mainCpu);
    printFigure ("idle_main_thread_wakes_per_second", mainWakes);
}
} // namespace hostcheck
