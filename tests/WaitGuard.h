#pragma once

// Guards on waits. A test that waits for something asynchronous waits for the event itself (a
// condition it polls, a thread's end, a message); the guard only turns a hang into a failure.
// Every guard is stretched by one factor: the build's slowdown times a machine factor from the
// environment, so a busy or small machine needs no change to the tests. Standard C++ only: the
// test hosts under tools/ use it too.

#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <thread>

namespace zapling::test
{
/** How many times longer code runs in this build than in a release build. ThreadSanitizer runs
    code five to fifteen times slower, AddressSanitizer about twice. */
#if defined(__SANITIZE_THREAD__)
constexpr int kSlowdown = 15;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int kSlowdown = 3;
#else
constexpr int kSlowdown = 1;
#endif

/** Names the environment variable that stretches every guard further (a number from 1 to 1000)
    for a machine slower or busier than usual. */
constexpr const char* kGuardFactorVariable = "ZAPLING_TEST_GUARD_FACTOR";

/** The factor every guard is stretched by: the build's slowdown times the machine factor. */
inline double guardFactor()
{
    static const double factor = []
    {
        double machine = 1.0;
        if (const char* text = std::getenv (kGuardFactorVariable))
        {
            char* end = nullptr;
            const double value = std::strtod (text, &end);
            if (end != text && value >= 1.0 && value <= 1000.0)
                machine = value;
        }
        return kSlowdown * machine;
    }();
    return factor;
}

/** The guard for a wait whose `base` is generous for a release build on a busy machine. */
inline std::chrono::milliseconds guard (std::chrono::milliseconds base)
{
    const double ms = static_cast<double> (base.count()) * guardFactor();
    return std::chrono::milliseconds (ms < static_cast<double> (INT_MAX) ? static_cast<long long> (ms) : INT_MAX);
}

/** The same in milliseconds, for the framework's waits that take an int. */
inline int guardMs (std::chrono::milliseconds base)
{
    return static_cast<int> (guard (base).count());
}

/** Polls `condition` until it holds or the guard of `base` has passed; true when it holds. */
inline bool waitUntil (const std::function<bool()>& condition, std::chrono::milliseconds base)
{
    const auto deadline = std::chrono::steady_clock::now() + guard (base);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
} // namespace zapling::test
