#pragma once

#include "engine/WaveNumbering.h"

#include <array>
#include <atomic>
#include <mutex>

namespace VantrelOrbel
{
// The eight user-drawn waves as one table: 8 waves of 32 points, values -0.75 to +0.75.
using CustomWaveTable = std::array<std::array<float, WaveNumbering::kCustomSteps>, WaveNumbering::kCustomWaveCount>;

// Hands whole custom-wave tables from the editor and the state reader to the audio thread.
//
// A writer publishes a complete 8 x 32 table; the audio thread takes the newest complete table at
// a block boundary and copies it into its voices. No voice ever plays a table that a writer is
// half-way through, and the audio thread neither waits nor allocates: the three slots form a
// triple buffer, and the slot the audio thread reads is never the one a writer fills.
//
// Threads:
// - publish and getLatest: any thread but the audio thread. Writers are serialised among
//   themselves by `writerMutex`, which the audio thread never takes.
// - takeNewest: the audio thread only (one reader).
class CustomWaveHandOver
{
public:
    CustomWaveHandOver();

    // Publishes a whole table; the audio thread picks it up at its next takeNewest. A newer table
    // published before then replaces this one (only the newest is ever played).
    void publish (const CustomWaveTable& table);

    // The table published last (all zeros before the first), which is what the voices play from
    // the next block on. Readers on the message thread use this rather than a voice's copy, which
    // lags until the audio thread has run a block.
    CustomWaveTable getLatest() const;

    // Audio thread: the newest table published since the last call, or nullptr when none was.
    // The table pointed to stays untouched by writers until the next call. No lock, no allocation.
    const CustomWaveTable* takeNewest() noexcept;

    // True when a table waits for the audio thread (any thread; for tests and diagnostics).
    bool hasPending() const noexcept { return (middle.load (std::memory_order_acquire) & kFreshBit) != 0; }

private:
    // `middle` holds the index of the slot between writer and reader, and this bit when the
    // writer has put a table there that the reader has not taken yet.
    static constexpr unsigned kFreshBit = 4u;
    static constexpr unsigned kIndexMask = 3u;

    std::array<CustomWaveTable, 3> slots {};
    std::atomic<unsigned> middle { 1u };
    unsigned back = 2u;  // the writer's slot (under writerMutex)
    unsigned front = 0u; // the reader's slot (audio thread)

    mutable std::mutex writerMutex;
    CustomWaveTable latest {}; // under writerMutex

    static_assert (std::atomic<unsigned>::is_always_lock_free, "the audio thread must not wait on the hand-over");
};

} // namespace VantrelOrbel
