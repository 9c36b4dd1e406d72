/*
 * Reads memory, CPU time, thread states and file mappings from Linux's /proc and system calls.
 * sampleThreads turns the task folder into a list of running totals, and activityBetween subtracts
 * two such lists to get rates, so a caller takes one sample, lets time pass and takes another. No
 * state is kept between calls. A /proc file that can't be read gives zero, a skipped thread or
 * false rather than an error.
 */
#include "ProcessUsage.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace hostcheck
{
namespace
{
double seconds (const timeval& t)
{
    return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_usec) * 1.0e-6;
}

std::string taskFolder (long pid)
{
    return pid > 0 ? "/proc/" + std::to_string (pid) + "/task" : std::string ("/proc/self/task");
}

std::string taskFile (long tid, const char* name, long pid = 0)
{
    return taskFolder (pid) + "/" + std::to_string (tid) + "/" + name;
}
} // namespace

double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    // statm counts pages, total size first and resident second: 2560 resident pages of 4096 bytes
    // make 10 MB.
    statm >> pages >> resident;
    return static_cast<double> (resident) * static_cast<double> (sysconf (_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1.0e-9;
}

std::vector<ThreadSample> sampleThreads (long pid)
{
    std::vector<ThreadSample> threads;
    DIR* tasks = opendir (taskFolder (pid).c_str());

    if (tasks == nullptr)
        return threads;

    while (const dirent* entry = readdir (tasks))
    {
        // The entries "." and ".." parse as 0 and are dropped by the test below.
        const long tid = std::strtol (entry->d_name, nullptr, 10);

        if (tid <= 0)
            continue;

        ThreadSample sample;
        sample.tid = tid;
        std::ifstream comm (taskFile (tid, "comm", pid));
        std::getline (comm, sample.name);

        // schedstat: nanoseconds on a core, nanoseconds waiting for one, times put on a core
        std::ifstream schedstat (taskFile (tid, "schedstat", pid));
        long long runNanoseconds = 0, waitNanoseconds = 0;

        // A thread can end between the listing and this read; it is then left out instead of
        // appearing with zero counts.
        if (schedstat >> runNanoseconds >> waitNanoseconds >> sample.runs)
        {
            sample.cpuSeconds = static_cast<double> (runNanoseconds) * 1.0e-9;
            threads.push_back (sample);
        }
    }

    closedir (tasks);
    std::sort (threads.begin(), threads.end(), [] (const auto& a, const auto& b) { return a.tid < b.tid; });
    return threads;
}

std::vector<ThreadActivity> activityBetween (const std::vector<ThreadSample>& before,
                                             const std::vector<ThreadSample>& after, double seconds)
{
    std::vector<ThreadActivity> activity;

    for (const auto& b : after)
    {
        const auto a = std::find_if (before.begin(), before.end(), [&] (const auto& t) { return t.tid == b.tid; });

        // A thread that started after the first sample has no baseline to subtract, and rates need
        // a positive time span.
        if (a == before.end() || seconds <= 0.0)
            continue;

        ThreadActivity t;
        t.tid = b.tid;
        t.name = b.name;
        // With 1.5 s growing to 2.0 s of CPU and 100 runs to 300 over 10 s, this gives 5 % and 20
        // wakes per second.
        t.cpuPercent = 100.0 * (b.cpuSeconds - a->cpuSeconds) / seconds;
        t.wakesPerSecond = static_cast<double> (b.runs - a->runs) / seconds;
        activity.push_back (t);
    }

    return activity;
}

bool isWaitingForDescriptors (long tid, int minimumMs)
{
   #ifdef SYS_poll
    // The system call the thread is blocked in, and its arguments: poll (fds, count, timeout).
    std::ifstream syscall (taskFile (tid, "syscall"));
    // For a thread that is not blocked the file holds the word "running", which fails to parse as
    // a number, so it counts as not waiting. The arguments are hexadecimal, hence read as text
    // first.
    long number = -1;
    std::string fds, count, timeout;

    if (! (syscall >> number >> fds >> count >> timeout) || number != SYS_poll)
        return false;

    // the timeout is an int: -1 (no limit) shows as all ones in the low 32 bits
    const auto value = static_cast<int> (static_cast<unsigned int> (std::strtoull (timeout.c_str(), nullptr, 16)));
    // With a minimum of 50, 0x32 (50 ms) passes, 0x0a (10 ms) does not, and 0xffffffff becomes -1
    // and passes as no limit.
    return value < 0 || value >= minimumMs;
   #else
    (void) tid;
    (void) minimumMs;
    return false;
   #endif
}

bool isMapped (const std::string& name)
{
    std::ifstream maps ("/proc/self/maps");
    std::string line;

    // Any part of a line may match, so "libcurl" also finds a name with a version suffix.
    while (std::getline (maps, line))
        if (line.find (name) != std::string::npos)
            return true;

    return false;
}

bool containsThread (const std::vector<ThreadSample>& sample, long tid)
{
    return std::any_of (sample.begin(), sample.end(), [tid] (const auto& t) { return t.tid == tid; });
}
} // namespace hostcheck
