#pragma once

// Plain C++ readings of what this process uses (Linux /proc), shared by the test hosts and the
// start-up benchmark: resident memory, CPU time, and the CPU time and wake-ups of each thread.

#include <string>
#include <vector>

namespace hostcheck
{
/** Resident memory of this process, in MB. */
double residentMegabytes();

/** CPU time this process has used so far (all threads, user and system), in seconds. */
double processCpuSeconds();

/** CPU time the calling thread has used so far, in seconds. */
double threadCpuSeconds();

/** One thread of this process as the kernel counts it. */
struct ThreadSample
{
    long tid = 0;
    std::string name;
    double cpuSeconds = 0.0; // time on a core so far
    long long runs = 0;      // times it was put on a core: every wake-up counts once
};

/** Every thread of this process (or of the process `pid`), now. */
std::vector<ThreadSample> sampleThreads (long pid = 0);

/** What one thread did between two samples. */
struct ThreadActivity
{
    long tid = 0;
    std::string name;
    double cpuPercent = 0.0;      // of one core
    double wakesPerSecond = 0.0;
};

/** The threads found in both samples and what each did in the `seconds` between them. */
std::vector<ThreadActivity> activityBetween (const std::vector<ThreadSample>& before,
                                             const std::vector<ThreadSample>& after, double seconds);

/** True when the thread is asleep in poll() waiting for descriptors with no time limit or one
    of at least minimumMs: it sleeps until there is work rather than looking for some on a short
    period. (A sample of one moment; a caller waits for it to become true.) */
bool isWaitingForDescriptors (long tid, int minimumMs);

/** True when a file whose path contains `name` is mapped into this process (a loaded library). */
bool isMapped (const std::string& name);

/** True when a thread of that id is in the sample. */
bool containsThread (const std::vector<ThreadSample>& sample, long tid);
} // namespace hostcheck
