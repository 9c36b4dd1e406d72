#pragma once

#include "engine/WaveNumbering.h"

#include <array>

namespace VantrelOrbel
{
// The embedded oscillator tables, decoded once per process into float arrays.
//
// The fourteen 600-point single-cycle tables and the four long tables come from resources/waves/
// (raw little-endian 32-bit floats made by tools/wavegen). Every oscillator of every voice and
// instance reads the same copy; nothing is copied per voice.
class WaveTables
{
public:
    // The process-wide tables. The first call decodes the embedded data (thread-safe, about 1 MB of
    // static storage, no heap); Lfo2's constructor makes that first call, so the audio thread only
    // ever reads finished tables.
    static const WaveTables& get();

    // One 600-point table (table numbers of WaveNumbering), or nullptr for another number.
    const float* getTable (int tableNumber) const noexcept;

    // One long table (types of WaveNumbering), or nullptr for another type.
    const float* getLongTable (int type) const noexcept;

    // Points of a long table, 0 for another type.
    static int getLongTableLength (int type) noexcept;

    // True when every table was found in the embedded data with its expected size; a missing or
    // mis-sized table reads as silence.
    bool isComplete() const noexcept { return complete; }

private:
    WaveTables();

    static constexpr int kLongPointsTotal = WaveNumbering::kLongTableLengths[0] + WaveNumbering::kLongTableLengths[1]
                                            + WaveNumbering::kLongTableLengths[2]
                                            + WaveNumbering::kLongTableLengths[3];

    std::array<std::array<float, WaveNumbering::kTablePoints>, WaveNumbering::kTableCount> tables {};
    std::array<float, kLongPointsTotal> longPoints {};  // the four long tables, one after another
    std::array<int, WaveNumbering::kLongTableCount> longOffsets {};
    bool complete = true;
};

} // namespace VantrelOrbel
