#pragma once

#include <array>
#include <cstddef>

// The 26 oscillator waves in their two numberings.
//
// Engine numbers are what the voices store and play (the order of the OscWave parameter's value
// bands). Display numbers are the order shown to the user: the oscillator-wave list box, the
// waveform monitor, the sequencer's wave lane and the "WaveformSeq" attributes.
namespace VantrelOrbel::WaveNumbering
{
// Number of waves, the same in both numberings.
constexpr int kWaveCount = 26;

// Engine numbers of the first and the last custom wave (custom waves 0 to 7).
constexpr int kFirstCustomWave = 18;
constexpr int kLastCustomWave = 25;

// Where a wave's samples come from.
enum class Source
{
    table,      // a 600-point single-cycle table, Lfo2::getNextTableSample (slot = table number)
    longTable,  // a long looped table, Lfo2::getNextLongTableSample (slot = table type)
    custom,     // a user-drawn 32-step wave, Lfo2::getNextCustomSample (slot = custom wave)
    silence     // an engine number outside 0 to 25: plays 0
};

// Table numbers of Lfo2::getNextTableSample.
constexpr int kTableTriangle = 0;
constexpr int kTableSquare = 1;
constexpr int kTablePulse25 = 2;
constexpr int kTablePulse12 = 3;
constexpr int kTableSaw = 4;
constexpr int kTableSine = 5;
constexpr int kTableVoice = 6;
constexpr int kTableEPiano = 7;
constexpr int kTableGuitar = 8;
constexpr int kTableBell = 9;
constexpr int kTableTransistor = 10;
constexpr int kTableDuck = 11;
constexpr int kTableMatrix = 12;
constexpr int kTableString = 13;
constexpr int kTableCount = 14;

// Points of every single-cycle table; also the loop length of the single-cycle waves.
constexpr int kTablePoints = 600;

// Table types of Lfo2::getNextLongTableSample.
constexpr int kLongNoise = 0;
constexpr int kLongMotor = 1;
constexpr int kLongNoise2 = 2;
constexpr int kLongNoise3 = 3;
constexpr int kLongTableCount = 4;

// Points of each long table, indexed by table type; each loops over its whole length.
constexpr std::array<int, kLongTableCount> kLongTableLengths { 226800, 2195, 35375, 4515 };

// Output gain of each long table type: the two quieter noise recordings are lifted to the level
// of the other waves (their stored peaks stay at or below 1 / gain, so the result stays in -1..1).
constexpr std::array<float, kLongTableCount> kLongTableGains { 1.0f, 1.0f, 1.1f, 3.0f };

// The voice keeps one long-table player per long wave, in engine-number order:
// "Motor", "Noise", "Noise 2", "Noise 3" (engine waves 10, 11, 15, 17).
constexpr int kLongPlayerCount = 4;

// File names of the embedded tables (raw little-endian 32-bit floats under resources/waves/),
// indexed by table number and by long table type.
constexpr std::array<const char*, kTableCount> kTableFileNames {
    "wave_triangle.f32", "wave_square.f32", "wave_pulse25.f32",    "wave_pulse12.f32", "wave_saw.f32",
    "wave_sine.f32",     "wave_voice.f32",  "wave_epiano.f32",     "wave_guitar.f32",  "wave_bell.f32",
    "wave_transistor.f32", "wave_duck.f32", "wave_matrix.f32",     "wave_string.f32"
};
constexpr std::array<const char*, kLongTableCount> kLongTableFileNames {
    "wave_noise.f32", "wave_motor.f32", "wave_noise2.f32", "wave_noise3.f32"
};

// Steps of a custom wave; also its loop length.
constexpr int kCustomSteps = 32;
constexpr int kCustomWaveCount = 8;

struct WaveInfo
{
    int engine;           // engine number
    int display;          // display number
    const char* name;     // list-box text
    const char* shortName; // text of the sequencer's wave lane
    Source source;
    int slot;             // table number, long table type or custom wave, by source; -1 for silence
    int player;           // long-table player of the voice (0 to 3), -1 for other sources
    int loopLength;       // points
    float gain;
};

// Indexed by engine number.
constexpr std::array<WaveInfo, kWaveCount> kWaves { {
    { 0, 0, "Triangle", "Tri", Source::table, kTableTriangle, -1, kTablePoints, 1.0f },
    { 1, 1, "Square", "Sqr", Source::table, kTableSquare, -1, kTablePoints, 1.0f },
    { 2, 2, "Pulse 25", "P25", Source::table, kTablePulse25, -1, kTablePoints, 1.0f },
    { 3, 3, "Pulse 12.5", "P12", Source::table, kTablePulse12, -1, kTablePoints, 1.0f },
    { 4, 4, "Saw", "Saw", Source::table, kTableSaw, -1, kTablePoints, 1.0f },
    { 5, 5, "Sine", "Sine", Source::table, kTableSine, -1, kTablePoints, 1.0f },
    { 6, 6, "Voice", "Voice", Source::table, kTableVoice, -1, kTablePoints, 1.0f },
    { 7, 7, "EPiano", "EP", Source::table, kTableEPiano, -1, kTablePoints, 1.0f },
    { 8, 8, "Guitar", "Gtr", Source::table, kTableGuitar, -1, kTablePoints, 1.0f },
    { 9, 9, "Bell", "Bell", Source::table, kTableBell, -1, kTablePoints, 1.0f },
    { 10, 14, "Motor", "Mtr", Source::longTable, kLongMotor, 0, kLongTableLengths[kLongMotor],
      kLongTableGains[kLongMotor] },
    { 11, 15, "Noise", "Noise", Source::longTable, kLongNoise, 1, kLongTableLengths[kLongNoise],
      kLongTableGains[kLongNoise] },
    { 12, 11, "Transistor", "Trns", Source::table, kTableTransistor, -1, kTablePoints, 1.0f },
    { 13, 12, "Duck", "Duck", Source::table, kTableDuck, -1, kTablePoints, 1.0f },
    { 14, 13, "Matrix", "Mtrx", Source::table, kTableMatrix, -1, kTablePoints, 1.0f },
    { 15, 16, "Noise 2", "Nois2", Source::longTable, kLongNoise2, 2, kLongTableLengths[kLongNoise2],
      kLongTableGains[kLongNoise2] },
    { 16, 10, "String", "Str", Source::table, kTableString, -1, kTablePoints, 1.0f },
    { 17, 17, "Noise 3", "Nois3", Source::longTable, kLongNoise3, 3, kLongTableLengths[kLongNoise3],
      kLongTableGains[kLongNoise3] },
    { 18, 18, "Custom 1", "Cst1", Source::custom, 0, -1, kCustomSteps, 1.0f },
    { 19, 19, "Custom 2", "Cst2", Source::custom, 1, -1, kCustomSteps, 1.0f },
    { 20, 20, "Custom 3", "Cst3", Source::custom, 2, -1, kCustomSteps, 1.0f },
    { 21, 21, "Custom 4", "Cst4", Source::custom, 3, -1, kCustomSteps, 1.0f },
    { 22, 22, "Custom 5", "Cst5", Source::custom, 4, -1, kCustomSteps, 1.0f },
    { 23, 23, "Custom 6", "Cst6", Source::custom, 5, -1, kCustomSteps, 1.0f },
    { 24, 24, "Custom 7", "Cst7", Source::custom, 6, -1, kCustomSteps, 1.0f },
    { 25, 25, "Custom 8", "Cst8", Source::custom, 7, -1, kCustomSteps, 1.0f },
} };

// What an engine number plays; an engine number outside 0 to 25 plays silence.
constexpr WaveInfo kSilentWave { -1, -1, "", "", Source::silence, -1, -1, 0, 0.0f };

constexpr const WaveInfo& getWaveInfo (int engineWave) noexcept
{
    return (engineWave >= 0 && engineWave < kWaveCount) ? kWaves[static_cast<std::size_t> (engineWave)]
                                                        : kSilentWave;
}

// Engine number to display number: 10->14, 11->15, 12->11, 13->12, 14->13, 15->16, 16->10, every
// other number unchanged.
constexpr int engineToDisplay (int engineWave) noexcept
{
    return (engineWave >= 0 && engineWave < kWaveCount) ? kWaves[static_cast<std::size_t> (engineWave)].display
                                                        : engineWave;
}

// Display number to engine number, the inverse: 10->16, 11->12, 12->13, 13->14, 14->10, 15->11,
// 16->15, every other number unchanged.
constexpr int displayToEngine (int displayWave) noexcept
{
    for (const auto& w : kWaves)
        if (w.display == displayWave)
            return w.engine;
    return displayWave;
}

// The display-to-engine map as the state reader and the window use it: a 25-entry table indexed by
// display number minus 1 (display 1 to 25).
constexpr int kDisplayToEngineTableSize = 25;
constexpr std::array<int, kDisplayToEngineTableSize> kDisplayToEngineTable { 1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                                            16, 12, 13, 14, 10, 11, 15, 17, 18,
                                                                            19, 20, 21, 22, 23, 24, 25 };

// Display number to engine number through the 25-entry table: display 0 and anything outside
// 1 to 25 become engine 0.
constexpr int displayToEngineFromTable (int displayWave) noexcept
{
    return (displayWave >= 1 && displayWave <= kDisplayToEngineTableSize)
               ? kDisplayToEngineTable[static_cast<std::size_t> (displayWave - 1)]
               : 0;
}

// The wave shown at a display position (for lists built in display order); silence outside 0 to 25.
constexpr const WaveInfo& getWaveInfoForDisplay (int displayWave) noexcept
{
    return getWaveInfo (displayWave >= 0 && displayWave < kWaveCount ? displayToEngine (displayWave) : -1);
}

} // namespace VantrelOrbel::WaveNumbering
