#include "engine/WavetableLfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;

// Number of times the read position jumps back to the start of the table.
int countWraps (WavetableLfo& lfo, int ticks)
{
    int wraps = 0;
    int previous = -1;
    for (int i = 0; i < ticks; ++i)
    {
        lfo.getNextValue (WavetableLfo::rampUp);
        if (lfo.getLastIndex() < previous)
            ++wraps;
        previous = lfo.getLastIndex();
    }
    return wraps;
}
} // namespace

TEST (WavetableLfo, RatesAtOrBelowTheFloorBecomeOneHundredthOfAHertz)
{
    const float cases[] = { 0.0f, -5.0f, 0.01f, 0.001f, std::numeric_limits<float>::quiet_NaN() };
    for (float hz : cases)
    {
        WavetableLfo lfo;
        lfo.prepare (kRate);
        lfo.setRate (3.0f);
        lfo.setRate (hz);
        EXPECT_FLOAT_EQ (lfo.getRate(), 0.01f) << "rate " << hz;
        EXPECT_FLOAT_EQ (lfo.getIncrement(), static_cast<float> (1024.0 * 0.01f / kRate)) << "rate " << hz;
    }
}

TEST (WavetableLfo, SyncedRateIsFactorCyclesPerBarAndPlaysAtThatRate)
{
    struct Case { double tempo; float factor; float hz; };
    const Case cases[] = {
        { 120.0, 4.0f, 2.0f },   // four cycles per bar at 120 bpm
        { 60.0, 1.0f, 0.25f },   // one cycle per 4 s bar
        { 150.0, 8.0f, 5.0f },
        { 90.0, 48.0f, 18.0f },
    };

    for (const auto& c : cases)
    {
        WavetableLfo lfo;
        lfo.prepare (kRate);
        lfo.setSyncedRate (c.tempo, c.factor);
        EXPECT_FLOAT_EQ (lfo.getRate(), c.hz) << c.tempo << " bpm, factor " << c.factor;

        // Start at phase 0 and listen for 3.5 cycles: exactly three wraps.
        lfo.restart (0);
        const int ticks = static_cast<int> (3.5 / c.hz * kRate);
        EXPECT_EQ (countWraps (lfo, ticks), 3) << c.tempo << " bpm, factor " << c.factor;
    }
}

TEST (WavetableLfo, SyncedRateRepeatIsFreeButFollowsAnInterveningFreeRate)
{
    WavetableLfo lfo;
    lfo.prepare (kRate);

    lfo.setSyncedRate (120.0, 4.0f);
    ASSERT_FLOAT_EQ (lfo.getRate(), 2.0f);

    // The same tempo and factor again are ignored...
    lfo.setRateDirect (7.0f);
    lfo.setSyncedRate (120.0, 4.0f);
    EXPECT_FLOAT_EQ (lfo.getRate(), 7.0f);

    // ...unless forced.
    lfo.setSyncedRate (true, 120.0, 4.0f);
    EXPECT_FLOAT_EQ (lfo.getRate(), 2.0f);

    // Sync switched off (a free rate) and on again with the same tempo: the
    // synced rate must come back, not stay at the free rate.
    lfo.setRate (5.0f);
    ASSERT_FLOAT_EQ (lfo.getRate(), 5.0f);
    lfo.setSyncedRate (120.0, 4.0f);
    EXPECT_FLOAT_EQ (lfo.getRate(), 2.0f);

    // A new tempo is always taken.
    lfo.setSyncedRate (90.0, 4.0f);
    EXPECT_FLOAT_EQ (lfo.getRate(), 1.5f);
}

TEST (WavetableLfo, RestartLandsExactlyOnTheStartPhaseAfterItsOffset)
{
    struct Case { float hz; int offset; int startPhase; };
    const Case cases[] = {
        { 1.0f, 0, 0 },      { 2.0f, 0, 300 },     { 0.37f, 1, 0 },     { 17.3f, 7, 512 },
        { 2.0f, 100, 0 },    { 5.5f, 441, 1000 },  { 0.5f, 4410, 256 }, { 33.3f, 11025, 17 },
    };

    for (const auto& c : cases)
    {
        WavetableLfo lfo;
        lfo.prepare (kRate);
        lfo.setRate (c.hz);
        lfo.setStartPhase (c.startPhase);

        for (int i = 0; i < 123; ++i) // somewhere in the cycle
            lfo.getNextValue (WavetableLfo::sine);

        lfo.restart (c.offset);

        double before = -1.0;
        for (int i = 0; i < c.offset; ++i)
        {
            lfo.getNextValue (WavetableLfo::sine);
            before = lfo.getLastIndex() + static_cast<double> (lfo.getLastFraction());
        }

        lfo.getNextValue (WavetableLfo::sine);
        EXPECT_EQ (lfo.getLastIndex(), c.startPhase) << c.hz << " Hz, offset " << c.offset;
        EXPECT_EQ (lfo.getLastFraction(), 0.0f) << c.hz << " Hz, offset " << c.offset;

        if (c.offset > 0)
        {
            // The phase was placed so that the running LFO arrives at the start
            // phase by itself: the jump is less than one table point (plus the
            // rounding of the single-precision phase over the offset).
            double arrival = before + lfo.getIncrement();
            double gap = c.startPhase - arrival;
            gap -= 1024.0 * std::round (gap / 1024.0);
            EXPECT_GE (gap, -0.05) << c.hz << " Hz, offset " << c.offset;
            EXPECT_LT (gap, 1.05) << c.hz << " Hz, offset " << c.offset;
        }
    }
}

TEST (WavetableLfo, AmountGlidesToItsTargetInTenMillisecondsOfEqualSteps)
{
    const double rates[] = { 44100.0, 48000.0, 96000.0, 22050.0 };
    for (double sr : rates)
    {
        WavetableLfo lfo;
        lfo.prepare (sr);
        const int length = static_cast<int> (std::floor (0.01 * sr));
        ASSERT_EQ (lfo.getAmountRampLength(), length);

        // After prepare no glide is running: the amount is 1 at once.
        lfo.getNextValue (WavetableLfo::sine);
        ASSERT_EQ (lfo.getAmount(), 1.0f);

        lfo.setAmount (0.0f);
        for (int i = 0; i < length; ++i)
            lfo.getNextValue (WavetableLfo::sine);
        ASSERT_EQ (lfo.getAmount(), 0.0f) << sr;

        lfo.setAmount (1.0f);
        std::vector<float> amounts;
        for (int i = 0; i < length; ++i)
        {
            lfo.getNextValue (WavetableLfo::sine);
            amounts.push_back (lfo.getAmount());
        }

        EXPECT_LT (amounts[static_cast<size_t> (length - 2)], 1.0f) << sr;
        EXPECT_EQ (amounts.back(), 1.0f) << sr;
        const float step = 1.0f / static_cast<float> (length);
        for (size_t i = 1; i + 1 < amounts.size(); ++i)
            EXPECT_NEAR (amounts[i] - amounts[i - 1], step, 1.0e-5f) << sr << " tick " << i;
    }
}

TEST (WavetableLfo, NewLfoGlidesItsAmountFromOneHundredthToOneOver441Ticks)
{
    WavetableLfo lfo;
    int ticks = 0;
    while (lfo.getAmount() != 1.0f && ticks < 10000)
    {
        lfo.getNextValue (WavetableLfo::triangle);
        ++ticks;
        if (ticks == 1)
        {
            EXPECT_NEAR (lfo.getAmount(), 0.01f + 0.99f / 441.0f, 1.0e-6f);
        }
    }
    EXPECT_EQ (ticks, 441);
}

TEST (WavetableLfo, OutputStaysWithinTheAmount)
{
    const int types[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    for (int type : types)
    {
        WavetableLfo lfo;
        lfo.setRandomSeed (1234);
        lfo.prepare (kRate);
        lfo.setRate (7.0f);
        lfo.setAmount (0.4f);
        for (int i = 0; i < 44100; ++i)
        {
            const float v = lfo.getNextValue (type);
            ASSERT_LE (std::abs (v), lfo.getAmount() + 1.0e-6f) << "type " << type << " tick " << i;
        }
    }
}

TEST (WavetableLfo, SquareEdgeIsRoundedByTheHundredHertzSmoothing)
{
    // One table point per tick, so the square's edge is a one-sample step.
    WavetableLfo lfo;
    lfo.prepare (kRate);
    lfo.setRate (static_cast<float> (kRate / 1024.0));
    ASSERT_EQ (lfo.getIncrement(), 1.0f);
    lfo.restart (0);

    // One-pole low-pass at 100 Hz from rest: 512 samples of +1, then -1.
    const double p = std::exp (-2.0 * juce::MathConstants<double>::pi * 100.0 / kRate);
    float v = 0.0f;
    for (int i = 0; i < 512; ++i)
        v = lfo.getNextValue (WavetableLfo::square);
    ASSERT_NEAR (v, 1.0 - std::pow (p, 512), 1.0e-5);

    std::vector<float> edge;
    for (int i = 0; i < 400; ++i)
        edge.push_back (lfo.getNextValue (WavetableLfo::square));

    EXPECT_GT (edge[0], 0.9f); // no jump in one sample
    const int checkpoints[] = { 0, 35, 70, 140, 300 };
    for (int k : checkpoints)
        EXPECT_NEAR (edge[static_cast<size_t> (k)], -1.0 + (v + 1.0) * std::pow (p, k + 1), 1.0e-5) << "sample " << k;

    // About 1.6 ms (70 samples) is one time constant: 63 % of the way down.
    EXPECT_NEAR (edge[69], 1.0 - 2.0 * (1.0 - std::exp (-1.0)), 0.02);
}

TEST (WavetableLfo, SampleAndHoldHoldsTwoLevelsPerCycleAndDrawsNewOnes)
{
    WavetableLfo lfo;
    lfo.setRandomSeed (20261217);
    lfo.prepare (kRate);
    lfo.setRate (2.0f);
    lfo.restart (0);

    // Group the ticks by half cycle (read position below or above the middle);
    // within each half, once the smoothing has settled (1000 ticks, about 14
    // time constants), the output must be one constant level.
    const int settle = 1000;
    std::vector<float> lows, highs;
    int half = 0, inHalf = 0, previousIndex = 0;
    for (int i = 0; i < 8 * 11025; ++i)
    {
        const float v = lfo.getNextValue (WavetableLfo::sampleAndHold);
        const int index = lfo.getLastIndex();
        if ((index >= 512) != (previousIndex >= 512) || index < previousIndex)
        {
            ++half;
            inHalf = 0;
        }
        previousIndex = index;
        if (++inHalf <= settle)
            continue;

        if (static_cast<int> (lows.size()) <= half)
        {
            lows.resize (static_cast<size_t> (half + 1), 2.0f);
            highs.resize (static_cast<size_t> (half + 1), -2.0f);
        }
        lows[static_cast<size_t> (half)] = std::min (lows[static_cast<size_t> (half)], v);
        highs[static_cast<size_t> (half)] = std::max (highs[static_cast<size_t> (half)], v);
    }

    ASSERT_GE (highs.size(), 7u);
    for (size_t h = 0; h < highs.size(); ++h)
    {
        EXPECT_LT (highs[h] - lows[h], 1.0e-5f) << "half " << h;
        EXPECT_LE (std::abs (highs[h]), 1.0f);
    }
    for (size_t h = 1; h < highs.size(); ++h)
        EXPECT_GT (std::abs (highs[h] - highs[h - 1]), 1.0e-4f) << "half " << h;
    // Each cycle draws a new pair.
    for (size_t h = 2; h < highs.size(); ++h)
        EXPECT_NE (highs[h], highs[h - 2]) << "half " << h;
}

TEST (WavetableLfo, IncrementsBeyondTheTableNeverReadOutsideIt)
{
    // 2000 Hz at a 1 kHz sample rate: two tables per tick.
    WavetableLfo lfo;
    lfo.prepare (1000.0);
    lfo.setRate (2000.0f);
    const int types[] = { 0, 1, 2, 3, 4, 7, 8 };
    for (int type : types)
    {
        for (int i = 0; i < 50; ++i)
        {
            const float v = lfo.getNextValue (type);
            ASSERT_GE (lfo.getLastIndex(), 0);
            ASSERT_LT (lfo.getLastIndex(), 1024);
            ASSERT_GE (lfo.getLastFraction(), 0.0f);
            ASSERT_LT (lfo.getLastFraction(), 1.0f);
            ASSERT_TRUE (std::isfinite (v));
        }
    }
}
