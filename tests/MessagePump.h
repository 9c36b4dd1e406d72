#pragma once

// Waits on the message thread: runs the framework's message loop (posted messages, timers,
// repaints) until a condition holds. The guard on each wait is stretched by the build and the
// machine (WaitGuard.h); the wait itself ends at the event.

#include "tests/WaitGuard.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <thread>

namespace juce
{
// The framework's own step of its message loop (defined by juce_events for Linux): lets a test
// run posted messages and timers without a modal loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace zapling::test
{
/** Runs the message loop of this (message) thread until done() holds or the guard of `baseMs`
    (stretched, WaitGuard.h) has passed; true when done() holds. */
inline bool pumpUntil (const std::function<bool()>& done, int baseMs = 100000)
{
    const auto deadline = std::chrono::steady_clock::now() + guard (std::chrono::milliseconds (baseMs));

    while (! done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return done();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

/** Runs the message loop for a while, for what must settle first: never to decide a result. */
inline void pumpFor (int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

    while (std::chrono::steady_clock::now() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
}
} // namespace zapling::test
