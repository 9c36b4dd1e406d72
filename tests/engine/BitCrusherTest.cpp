#include "engine/BitCrusher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;

// A crusher whose bits are already in force (a bits change needs one block).
void settleBits (BitCrusher& crusher, int bits)
{
    crusher.setBits (bits);
    juce::AudioBuffer<float> scratch (2, 1);
    scratch.clear();
    crusher.process (scratch, 1);
}

// Lengths of the runs of equal values in a channel.
std::vector<int> segmentLengths (const float* x, int n)
{
    std::vector<int> lengths;
    int start = 0;
    for (int i = 1; i <= n; ++i)
    {
        if (i == n || x[i] != x[start])
        {
            lengths.push_back (i - start);
            start = i;
        }
    }
    return lengths;
}

// Distinct values per sample, so that every hold shows as a run.
void fillRamp (juce::AudioBuffer<float>& buffer, float from)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, from + 0.001f * static_cast<float> (i) + 0.25f * static_cast<float> (c));
}
} // namespace

TEST (BitCrusher, RoundsToTheGridOfItsLevelsWithHalvesAwayFromZero)
{
    // n bits give levels = 2^n - 1 steps over -1..1: q = (x + 1) / 2 * levels, rounded; output 2q / levels - 1.
    struct Case { int bits; float x; double q; };
    const Case cases[] = {
        { 2, 0.5f, 2 },       // 2.25 -> 2
        { 2, -0.5f, 1 },      // 0.75 -> 1
        { 2, 0.0f, 2 },       // 1.5 -> 2
        { 2, 1.0f, 3 },
        { 2, -1.0f, 0 },
        { 2, 2.0f, 5 },       // 4.5 -> 5 (half to even would give 4); outside -1..1 is not clipped
        { 2, -4.0f, -5 },     // -4.5 -> -5 (even: -4)
        { 16, -0.5f, 16384 }, // 16383.75
        { 16, 0.5f, 49151 },  // 49151.25
        { 16, 0.25f, 40959 }, // 40959.375
        { 8, -0.75f, 32 },    // 31.875
    };

    for (const auto& c : cases)
    {
        BitCrusher crusher;
        crusher.prepare (kRate);
        settleBits (crusher, c.bits);

        juce::AudioBuffer<float> buffer (2, 1);
        buffer.setSample (0, 0, c.x);
        buffer.setSample (1, 0, -c.x);
        crusher.process (buffer, 1);
        const double levels = std::pow (2.0, c.bits) - 1.0;
        EXPECT_EQ (buffer.getSample (0, 0), static_cast<float> (2.0 * c.q / levels - 1.0)) << c.bits << " bits, x " << c.x;
    }
}

TEST (BitCrusher, TwoBitsLeaveOnlyFourLevels)
{
    BitCrusher crusher;
    crusher.prepare (kRate);
    settleBits (crusher, 2);

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    juce::AudioBuffer<float> input (2, 4096);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (c, i, noise (rng));

    juce::AudioBuffer<float> output (input);
    crusher.process (output, output.getNumSamples());

    std::set<float> seen;
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const float y = output.getSample (c, i);
            const float k = (y + 1.0f) * 1.5f;
            EXPECT_NEAR (k, std::round (k), 1.0e-5f) << "sample " << i;
            EXPECT_LE (std::abs (y - input.getSample (c, i)), 1.0f / 3.0f + 1.0e-6f) << "sample " << i;
            seen.insert (y);
        }
    }
    EXPECT_EQ (seen.size(), 4u); // -1, -1/3, 1/3, 1
}

TEST (BitCrusher, SixteenBitsByDefaultOnlyRoundToTheFineGrid)
{
    BitCrusher crusher;
    crusher.prepare (kRate);
    juce::AudioBuffer<float> buffer (2, 256);
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (c, i, noise (rng));
    const juce::AudioBuffer<float> input (buffer);

    crusher.process (buffer, 256);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            EXPECT_NEAR (buffer.getSample (c, i), input.getSample (c, i), 1.0 / 65535.0 + 1.0e-7); // half a step of 2 / 65535
    EXPECT_FALSE (buffer.hasBeenCleared());
}

TEST (BitCrusher, DownsampleValueMapsOntoOneToFiftySamples)
{
    struct Case { float x; float factor; };
    const Case cases[] = { { 0.0f, 1.0f }, { 1.0f, 50.0f }, { 0.5f, 25.0f }, { 2.0f, 50.0f }, { -1.0f, 1.0f }, { 0.1f, 5.0f } };
    for (const auto& c : cases)
    {
        BitCrusher crusher;
        crusher.setDownsample (c.x);
        EXPECT_EQ (crusher.getHoldFactor(), c.factor) << c.x;
    }
}

TEST (BitCrusher, HoldMakesAStaircaseThatRestartsAtEachBlock)
{
    struct Case { int factor; int n; std::vector<int> segments; };
    const Case cases[] = {
        { 50, 64, { 50, 14 } },
        { 7, 20, { 7, 7, 6 } },
        { 1, 5, { 1, 1, 1, 1, 1 } },
        { 50, 30, { 30 } },
    };

    for (const auto& c : cases)
    {
        BitCrusher crusher;
        crusher.prepare (kRate);
        crusher.setHoldFactor (c.factor);

        for (int block = 0; block < 2; ++block)
        {
            juce::AudioBuffer<float> buffer (2, c.n);
            fillRamp (buffer, -0.5f + 0.3f * static_cast<float> (block));
            const juce::AudioBuffer<float> input (buffer);
            crusher.process (buffer, c.n);

            for (int ch = 0; ch < 2; ++ch)
            {
                EXPECT_EQ (segmentLengths (buffer.getReadPointer (ch), c.n), c.segments)
                    << "factor " << c.factor << ", block " << block;

                // Each run carries the value of its first sample.
                int start = 0;
                for (int len : c.segments)
                {
                    EXPECT_NEAR (buffer.getSample (ch, start), input.getSample (ch, start), 1.0e-4f);
                    start += len;
                }
            }
        }
    }
}

TEST (BitCrusher, ProcessesOnlyTheBlockNotTheRestOfALargerBuffer)
{
    constexpr int n = 64;
    constexpr float marker = 0.123456f; // not on the 16-bit grid

    auto configure = [] (BitCrusher& crusher)
    {
        crusher.prepare (kRate);
        crusher.setLfoWave (WavetableLfo::sine);
        crusher.setLfoRate (3.0f);
        crusher.setLfoAmount (1.0f);
        crusher.setHoldFactor (1);
        crusher.restartLfo (0);
    };

    BitCrusher large, exact;
    configure (large);
    configure (exact);

    for (int block = 0; block < 6; ++block)
    {
        juce::AudioBuffer<float> big (2, 4 * n);
        big.clear();
        for (int c = 0; c < 2; ++c)
            for (int i = n; i < 4 * n; ++i)
                big.setSample (c, i, marker);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                big.setSample (c, i, std::sin (0.1f * static_cast<float> (i + block * n + c)));

        juce::AudioBuffer<float> small (2, n);
        for (int c = 0; c < 2; ++c)
            small.copyFrom (c, 0, big, c, 0, n);

        large.process (big, n);
        exact.process (small, n);

        for (int c = 0; c < 2; ++c)
        {
            for (int i = n; i < 4 * n; ++i)
                ASSERT_EQ (big.getSample (c, i), marker) << "block " << block << " sample " << i;
            // The hold LFO advanced only over the block: both crushers agree.
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (big.getSample (c, i), small.getSample (c, i)) << "block " << block << " sample " << i;
        }
    }
}

TEST (BitCrusher, BitsChangeIsHeardFromTheNextBlock)
{
    BitCrusher crusher;
    crusher.prepare (kRate);
    juce::AudioBuffer<float> buffer (2, 8);

    buffer.clear();
    crusher.process (buffer, 8);
    crusher.setBits (2);
    EXPECT_EQ (crusher.getBitsInForce(), 16);

    buffer.clear();
    for (int i = 0; i < 8; ++i)
        buffer.setSample (0, i, 0.1f);
    crusher.process (buffer, 8);
    EXPECT_NEAR (buffer.getSample (0, 7), 0.1f, 1.0e-5f); // still 16 bits

    for (int i = 0; i < 8; ++i)
        buffer.setSample (0, i, 0.1f);
    crusher.process (buffer, 8);
    EXPECT_EQ (buffer.getSample (0, 0), 1.0f / 3.0f); // 2 bits: 0.1 falls on the level 1/3
    EXPECT_EQ (buffer.getSample (0, 7), 1.0f / 3.0f);
}

TEST (BitCrusher, LfoLengthensTheHoldByOneToFortySamples)
{
    // Sine LFO restarted at phase 0 gives o = 0 at its first tick, so the first
    // run is m + factor with m = whole part of (0.5 * amount * 39 + 1).
    struct Case { float amount; int factor; int firstRun; };
    const Case cases[] = {
        { 0.0f, 1, 1 },
        { 1.0f, 1, 21 },
        { 0.5f, 1, 11 },
        { 0.25f, 10, 15 },
        { 1.0f, 40, 50 }, // limited to 50
    };

    for (const auto& c : cases)
    {
        BitCrusher crusher;
        crusher.prepare (kRate);
        crusher.setLfoWave (WavetableLfo::sine);
        crusher.setLfoRate (1.0f);
        crusher.setLfoAmount (c.amount);
        crusher.setHoldFactor (c.factor);
        crusher.restartLfo (0);

        juce::AudioBuffer<float> buffer (2, 128);
        fillRamp (buffer, -0.9f);
        crusher.process (buffer, 128);
        EXPECT_EQ (segmentLengths (buffer.getReadPointer (0), 128).front(), c.firstRun) << "amount " << c.amount;
    }
}

TEST (BitCrusher, FullLfoAmountSpansFactorPlusOneToFactorPlusForty)
{
    BitCrusher crusher;
    crusher.prepare (kRate);
    crusher.setLfoWave (WavetableLfo::square);
    crusher.setLfoRate (5.0f);
    crusher.setLfoAmount (1.0f);
    crusher.setHoldFactor (1);
    crusher.restartLfo (0);

    int shortest = 1000, longest = 0;
    constexpr int n = 4096;
    for (int block = 0; block < 200; ++block)
    {
        juce::AudioBuffer<float> buffer (2, n);
        fillRamp (buffer, -2.0f);
        crusher.process (buffer, n);
        auto runs = segmentLengths (buffer.getReadPointer (0), n);
        runs.pop_back(); // the last run is cut by the block end
        for (int r : runs)
        {
            shortest = std::min (shortest, r);
            longest = std::max (longest, r);
        }
    }
    EXPECT_EQ (shortest, 2);
    EXPECT_EQ (longest, 41);
}
