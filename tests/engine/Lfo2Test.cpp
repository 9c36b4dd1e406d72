#include "engine/Lfo2.h"
#include "engine/WaveTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using VantrelOrbel::Lfo2;
using VantrelOrbel::WaveTables;
using namespace VantrelOrbel::WaveNumbering;

namespace
{
constexpr double kRate = 44100.0;
// Frequencies at which the oscillator steps exactly one point per sample at 44100 Hz.
constexpr float kOnePointPerSample = 73.5f;     // 44100 / 600
constexpr float kOneStepPerSample = 1378.125f;  // 44100 / 32

void fillCustomWave (Lfo2& osc, int wave, const std::vector<float>& values)
{
    for (int i = 0; i < kCustomSteps; ++i)
        osc.customWaves[wave][i] = values[static_cast<size_t> (i)];
}
} // namespace

TEST (Lfo2, ReadsTablesPointByPointAndWrapsAtTheirLength)
{
    for (int t = 0; t < kTableCount; ++t)
    {
        Lfo2 osc (kRate);
        osc.setFrequency (kOnePointPerSample);
        ASSERT_EQ (osc.getTableIncrement(), 1.0f);
        const float* table = WaveTables::get().getTable (t);
        for (int i = 0; i < 2 * kTablePoints + 7; ++i)
            ASSERT_EQ (osc.getNextTableSample (t), table[i % kTablePoints]) << "table " << t << " sample " << i;
    }

    // Long tables come back with their gain and loop at the length given.
    struct Case
    {
        int type;
        float loop;
    };
    for (const auto& c : { Case { kLongNoise3, 4515.0f }, Case { kLongNoise2, 35375.0f }, Case { kLongMotor, 2195.0f },
                           Case { kLongNoise, 1000.0f } })
    {
        Lfo2 osc (kRate);
        osc.setFrequency (kOnePointPerSample);
        const float* table = WaveTables::get().getLongTable (c.type);
        const float gain = kLongTableGains[static_cast<size_t> (c.type)];
        const int loop = static_cast<int> (c.loop);
        for (int i = 0; i < loop + 50; ++i)
            ASSERT_EQ (osc.getNextLongTableSample (c.type, c.loop), table[i % loop] * gain)
                << "type " << c.type << " sample " << i;
        EXPECT_EQ (osc.getLongLength(), c.loop);
    }

    Lfo2 osc (kRate);
    osc.setFrequency (kOneStepPerSample);
    std::vector<float> ramp;
    for (int i = 0; i < kCustomSteps; ++i)
        ramp.push_back (-0.75f + 1.5f * static_cast<float> (i) / (kCustomSteps - 1));
    fillCustomWave (osc, 5, ramp);
    for (int i = 0; i < 3 * kCustomSteps; ++i)
        ASSERT_EQ (osc.getNextCustomSample (5), ramp[static_cast<size_t> (i % kCustomSteps)]) << "sample " << i;
}

// A long table at 440 Hz and 44100 Hz moves 600 x 440 / 44100 = 5.986 points per sample, so the
// 2195-point "Motor" loop comes round every 366 or 367 samples.
TEST (Lfo2, LongTablesAdvanceSixHundredPointsPerCycle)
{
    Lfo2 osc (kRate);
    osc.setFrequency (440.0f);
    EXPECT_NEAR (osc.getTableIncrement(), 5.98639f, 1e-4f);

    std::vector<int> wraps;
    int previousIndex = -1;
    for (int i = 0; i < 44100; ++i)
    {
        osc.getNextLongTableSample (kLongMotor, 2195.0f);
        if (osc.getLastIndex() < previousIndex)
            wraps.push_back (i);
        previousIndex = osc.getLastIndex();
    }

    ASSERT_GE (wraps.size(), 100u);
    EXPECT_NEAR (static_cast<double> (wraps.size()), 44100.0 * 5.98639 / 2195.0, 1.0);
    for (size_t w = 1; w < wraps.size(); ++w)
    {
        const int gap = wraps[w] - wraps[w - 1];
        EXPECT_TRUE (gap == 366 || gap == 367) << "gap " << gap << " at wrap " << w;
    }
}

// Whatever the increment, a read never leaves its table: at the highest note (6272 Hz) below
// 6272 Hz of sample rate the increment exceeds a whole table, and a hostile frequency (huge,
// negative, infinite or NaN) must not make the oscillator read outside its memory either.
TEST (Lfo2, PhasesNeverLeaveTheirTableWhateverTheIncrement)
{
    struct Case
    {
        double rate;
        float hz;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = { { 1000.0, 6272.0f }, { 4000.0, 6272.0f }, { 6000.0, 6272.0f }, { 8000.0, 7999.0f },
                           { 44100.0, 1.0e9f }, { 44100.0, -440.0f }, { 44100.0, -1.0e7f }, { 44100.0, inf },
                           { 44100.0, -inf },   { 44100.0, nan },     { 0.0, 440.0f },      { -44100.0, 440.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("rate " + std::to_string (c.rate) + " Hz " + std::to_string (c.hz));
        Lfo2 osc (c.rate);
        fillCustomWave (osc, 7, std::vector<float> (kCustomSteps, 0.5f));
        osc.setFrequency (c.hz);
        for (int i = 0; i < 3000; ++i)
        {
            const float table = osc.getNextTableSample (kTableSaw);
            ASSERT_GE (osc.getLastIndex(), 0);
            ASSERT_LT (osc.getLastIndex(), kTablePoints);
            ASSERT_EQ (table, WaveTables::get().getTable (kTableSaw)[osc.getLastIndex()]);

            const float custom = osc.getNextCustomSample (7);
            ASSERT_GE (osc.getLastIndex(), 0);
            ASSERT_LT (osc.getLastIndex(), kCustomSteps);
            ASSERT_EQ (custom, 0.5f);

            for (int type = 0; type < kLongTableCount; ++type)
            {
                const float loop = static_cast<float> (kLongTableLengths[static_cast<size_t> (type)]);
                const float v = osc.getNextLongTableSample (type, loop);
                ASSERT_GE (osc.getLastIndex(), 0);
                ASSERT_LT (osc.getLastIndex(), kLongTableLengths[static_cast<size_t> (type)]);
                ASSERT_TRUE (std::isfinite (v));
            }
        }
    }
}

TEST (Lfo2, QuickWrapGivesTheBitsOfTheFullWrap)
{
    // The wrap of the sample loops against the general one, bit for bit (the sign of a zero and a
    // NaN included): phases in and just outside the table, at and next to its multiples, negative,
    // infinite and NaN, on the lengths the cursors use, then random phases up to three lengths.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto bits = [] (float x) {
        std::uint32_t b;
        std::memcpy (&b, &x, sizeof (b));
        return b;
    };
    std::mt19937 random (17u);
    for (const float length : { 600.0f, 32.0f, 226800.0f, 1234.5f, 1.0e-3f })
    {
        SCOPED_TRACE (length);
        std::vector<float> phases { 0.0f, -0.0f, nan, -nan, inf, -inf, -1.0f, -length, -3.5f * length, 1.0e30f };
        for (const float multiple : { 1.0f, 2.0f, 3.0f })
            for (const float p : { multiple * length, std::nextafter (multiple * length, 0.0f),
                                   std::nextafter (multiple * length, inf) })
                phases.push_back (p);
        std::uniform_real_distribution<float> anywhere (0.0f, 3.0f * length);
        for (int i = 0; i < 100000; ++i)
            phases.push_back (anywhere (random));
        for (const float p : phases)
            ASSERT_EQ (bits (Lfo2::wrapPhaseQuickly (p, length)), bits (Lfo2::wrapPhase (p, length))) << p;
    }
}

// A long phase that runs on a long loop and is then asked for a short one, or a loop longer than
// the table played, still reads inside the table.
TEST (Lfo2, LongLoopLengthNeverReachesPastTheTable)
{
    Lfo2 osc (kRate);
    osc.setFrequency (3000.0f);
    for (int i = 0; i < 20000; ++i)
        osc.getNextLongTableSample (kLongNoise, 226800.0f);
    ASSERT_GT (osc.getLongPhase(), 10.0f * 2195.0f);

    const int motorPoints = kLongTableLengths[kLongMotor];
    struct Case
    {
        int type;
        float loop;
    };
    for (const auto& c : { Case { kLongMotor, 2195.0f }, Case { kLongMotor, 226800.0f }, Case { kLongMotor, 0.0f },
                           Case { kLongMotor, -5.0f }, Case { kLongMotor, 2195.5f } })
        for (int i = 0; i < 1000; ++i)
        {
            osc.getNextLongTableSample (c.type, c.loop);
            ASSERT_GE (osc.getLastIndex(), 0) << "loop " << c.loop;
            ASSERT_LT (osc.getLastIndex(), motorPoints) << "loop " << c.loop;
        }
}

// In normal play, at the highest note and any usual rate, one subtraction keeps the phase inside
// the table, so the sequence of points read is exactly the unguarded one.
TEST (Lfo2, HighestNoteAtUsualRatesStepsByExactlyOneIncrement)
{
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        Lfo2 osc (rate);
        osc.setFrequency (6271.93f);
        const float increment = osc.getTableIncrement();
        ASSERT_LT (increment, 600.0f);
        float phase = 0.0f;
        for (int i = 0; i < 5000; ++i)
        {
            if (phase >= 600.0f)
                phase -= 600.0f;
            osc.getNextTableSample (kTableSquare);
            ASSERT_EQ (osc.getLastIndex(), static_cast<int> (phase)) << "rate " << rate << " sample " << i;
            phase += increment;
        }
    }
}

TEST (Lfo2, FrequencyAndRateSetTheIncrementsAndAnEqualFrequencyChangesNothing)
{
    Lfo2 osc (kRate);
    EXPECT_EQ (osc.getFrequency(), 1.0f);
    EXPECT_FLOAT_EQ (osc.getTableIncrement(), 600.0f / 44100.0f);
    EXPECT_FLOAT_EQ (osc.getCustomIncrement(), 32.0f / 44100.0f);

    osc.setFrequency (440.0f);
    EXPECT_FLOAT_EQ (osc.getTableIncrement(), 600.0f * 440.0f / 44100.0f);
    EXPECT_FLOAT_EQ (osc.getCustomIncrement(), 32.0f * 440.0f / 44100.0f);

    for (int i = 0; i < 10; ++i)
        osc.getNextTableSample (kTableSine);
    const float phase = osc.getTablePhase();
    const float table = osc.getTableIncrement();
    const float custom = osc.getCustomIncrement();
    osc.setFrequency (440.0f);
    EXPECT_EQ (osc.getFrequency(), 440.0f);
    EXPECT_EQ (osc.getTableIncrement(), table);
    EXPECT_EQ (osc.getCustomIncrement(), custom);
    EXPECT_EQ (osc.getTablePhase(), phase); // and the phase runs on: nothing restarts

    osc.setSampleRate (96000.0);
    EXPECT_EQ (osc.getFrequency(), 440.0f);
    EXPECT_FLOAT_EQ (osc.getTableIncrement(), 600.0f * 440.0f / 96000.0f);
    EXPECT_FLOAT_EQ (osc.getCustomIncrement(), 32.0f * 440.0f / 96000.0f);
}

TEST (Lfo2, IncrementsAreTheFloatDivisionsExactlyAtEveryRateAndPitch)
{
    // The increments come from a reciprocal of the rate instead of a division per frequency
    // change; they must be the very floats the division gives (a last-bit difference would drift
    // the phases away from the stored renders). Every rate from 1 kHz to 768 kHz in 1 % steps
    // and the usual ones, against every pitch in 1/128 semitones over the playable notes.
    std::vector<double> rates { 8000.0, 11025.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0,
                                176400.0, 192000.0, 352800.0, 384000.0, 705600.0, 768000.0 };
    for (double r = 1000.0; r < 768000.0; r *= 1.01)
        rates.push_back (r);

    Lfo2 osc (kRate);
    long different = 0;
    for (double rate : rates)
    {
        osc.setSampleRate (rate);
        const auto fr = static_cast<float> (rate);
        for (int step = 128; step <= 127 * 128; ++step)
        {
            const auto hz = static_cast<float> (440.0 * std::exp2 ((step / 128.0 - 81.0) / 12.0));
            osc.setFrequency (hz);
            different += osc.getTableIncrement() != 600.0f * hz / fr ? 1 : 0;
            different += osc.getCustomIncrement() != 32.0f * hz / fr ? 1 : 0;
        }
    }
    EXPECT_EQ (different, 0);

    // A rate of 0 or below leaves the oscillator standing.
    osc.setSampleRate (0.0);
    osc.setFrequency (440.0f);
    EXPECT_EQ (osc.getTableIncrement(), 0.0f);
    EXPECT_EQ (osc.getCustomIncrement(), 0.0f);
}

TEST (Lfo2, CustomWavesOfZerosAreSilentAndOthersFollowTheirSteps)
{
    std::mt19937 random (20261217u);
    std::uniform_real_distribution<float> hz (20.0f, 6272.0f);

    Lfo2 osc (kRate);
    for (int trial = 0; trial < 20; ++trial)
    {
        osc.setFrequency (hz (random));
        for (int wave = 0; wave < kCustomWaveCount; ++wave)
            for (int i = 0; i < 200; ++i)
                ASSERT_EQ (osc.getNextCustomSample (wave), 0.0f);
    }

    // Values written from outside reach the oscillator; clearing empties every step.
    std::uniform_real_distribution<float> value (-0.75f, 0.75f);
    for (int wave = 0; wave < kCustomWaveCount; ++wave)
        for (int i = 0; i < kCustomSteps; ++i)
            osc.customWaves[wave][i] = value (random);
    osc.setFrequency (kOneStepPerSample);
    bool anyNonZero = false;
    for (int i = 0; i < kCustomSteps; ++i)
        anyNonZero |= osc.getNextCustomSample (3) != 0.0f;
    EXPECT_TRUE (anyNonZero);

    osc.clearCustomWaves();
    for (int wave = 0; wave < kCustomWaveCount; ++wave)
        for (int i = 0; i < kCustomSteps; ++i)
            ASSERT_EQ (osc.customWaves[wave][i].load(), 0.0f) << "wave " << wave << " step " << i;
}

// A table number, type or custom wave outside the lists returns the last sample again and leaves
// the phases where they are.
TEST (Lfo2, UnknownNumbersRepeatTheLastSample)
{
    Lfo2 osc (kRate);
    osc.setFrequency (440.0f);
    for (int i = 0; i < 37; ++i)
        osc.getNextTableSample (kTableVoice);
    const float last = osc.getLastSample();
    ASSERT_NE (last, 0.0f);
    const float tablePhase = osc.getTablePhase(), longPhase = osc.getLongPhase(), customPhase = osc.getCustomPhase();

    for (int n : { -1, 14, 100 })
        EXPECT_EQ (osc.getNextTableSample (n), last) << n;
    for (int n : { -1, 4, 100 })
        EXPECT_EQ (osc.getNextLongTableSample (n, 2195.0f), last) << n;
    for (int n : { -1, 8, 100 })
        EXPECT_EQ (osc.getNextCustomSample (n), last) << n;

    EXPECT_EQ (osc.getTablePhase(), tablePhase);
    EXPECT_EQ (osc.getLongPhase(), longPhase);
    EXPECT_EQ (osc.getCustomPhase(), customPhase);
}

TEST (Lfo2, ResetPhaseRestartsTheTablesButNotTheCustomWave)
{
    Lfo2 osc (kRate);
    osc.setFrequency (1234.5f);
    for (int i = 0; i < 101; ++i)
    {
        osc.getNextTableSample (kTableBell);
        osc.getNextLongTableSample (kLongNoise2, 35375.0f);
        osc.getNextCustomSample (0);
    }
    const float customPhase = osc.getCustomPhase();
    ASSERT_GT (customPhase, 0.0f);

    osc.resetPhase();
    EXPECT_EQ (osc.getTablePhase(), 0.0f);
    EXPECT_EQ (osc.getLongPhase(), 0.0f);
    EXPECT_EQ (osc.getCustomPhase(), customPhase);
    EXPECT_EQ (osc.getNextTableSample (kTableBell), WaveTables::get().getTable (kTableBell)[0]);
}

// The spare 256-point generator: its shapes, range and random steps.
TEST (Lfo2, SpareGeneratorPlaysItsShapes)
{
    Lfo2 osc (25600.0);
    osc.setFrequencyDirect (100.0f); // one point per sample
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (osc.getNextSample (0), std::sin (2.0 * M_PI * i / 256.0), 1e-6) << "sine point " << i;

    Lfo2 ramp (25600.0);
    ramp.setFrequencyDirect (100.0f);
    EXPECT_FLOAT_EQ (ramp.getNextSample (2), -1.0f);
    for (int i = 1; i < 255; ++i)
        ramp.getNextSample (2);
    EXPECT_FLOAT_EQ (ramp.getNextSample (2), 1.0f);

    Lfo2 random (25600.0);
    random.setFrequencyDirect (37.0f);
    for (int type = 0; type < Lfo2::kGeneratorTypeCount; ++type)
        for (int i = 0; i < 3000; ++i)
        {
            const float v = random.getNextUnipolarSample (type);
            ASSERT_GE (v, 0.0f) << "type " << type;
            ASSERT_LE (v, 1.0f) << "type " << type;
        }

    Lfo2 steps (25600.0);
    steps.setFrequencyDirect (100.0f);
    std::vector<float> levels;
    for (int i = 0; i < 256 * 4; ++i)
    {
        const float v = steps.getNextSample (4);
        if (i % 128 != 0)
            ASSERT_EQ (v, levels.back()) << "random level changed inside its half at " << i;
        else
            levels.push_back (v);
    }
    EXPECT_NE (levels[0], levels[2]);
    EXPECT_EQ (steps.getNextSample (7), steps.getNextSample (-1)); // unknown types repeat the last value
}
