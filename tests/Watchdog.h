#pragma once

#include "tests/WaitGuard.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace zapling::test
{
/** Aborts the test program if a scope does not finish in time, so that a deadlock fails the
    run instead of hanging it. The seconds are stretched by the build's and the machine's guard
    factor (WaitGuard.h). */
class Watchdog
{
public:
    explicit Watchdog (int seconds)
        : thread ([this, limit = guard (std::chrono::seconds (seconds))] {
              std::unique_lock<std::mutex> lock (mutex);

              if (! finished.wait_for (lock, limit, [this] { return done; }))
              {
                  std::fprintf (stderr, "Watchdog: the test did not finish within %lld ms (deadlock?)\n", (long long) limit.count());
                  std::abort();
              }
          })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        finished.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread thread;
};
} // namespace zapling::test
