/*
 * Feeds short buffers through the crusher and checks the output against values worked out by hand:
 * rounding to the bit grid, the sample hold, and the LFO that lengthens the hold. Each test
 * prepares a fresh crusher at one rate, except where only a setter is read back, then applies
 * settings and processes blocks in place. A new bit depth comes into force a block late, so tests
 * that need one spend a silent block on it first. The hold is measured by sending in a ramp and
 * counting runs of equal output samples.
 */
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
    // Call this after prepare and before the block under test. The scratch block is a single
    // silent sample; it is processed at the old depth, and the hold restarts with the next block,
    // so no held value is carried into the test.
    crusher.setBits (bits);
    juce::AudioBuffer<float> scratch (2, 1);
    scratch.clear();
    crusher.process (scratch, 1);
}

// Lengths of the runs of equal values in a channel.
std::vector<int> segmentLengths (const float* x, int n)
{
    // Runs i up to n so that the last run is closed too; i == n is tested first, so x[n] is never
    // read. For 1, 1, 2 the result is 2, 1. An empty channel gives an empty list, and two
    // neighbouring holds of the same value count as one run.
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
    // The step of 0.001 is far wider than the 16-bit grid step of about 0.000015, so rounding
    // cannot merge neighbouring samples into one run. The channels sit 0.25 apart.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, from + 0.001f * static_cast<float> (i) + 0.25f * static_cast<float> (c));
}
} // namespace

TEST (BitCrusher, RoundsToTheGridOfItsLevelsWithHalvesAwayFromZero)
{
    // n bits: levels = 2^n - 1; q = (x + 1) * levels, rounded; output q / levels - 1 (a grid of
    // 1 / levels from -1, on which 0 is a level).
    struct Case { int bits; float x; float expected; };
    // A half tells the two rounding rules apart only where the integer nearer zero is even: 4.5,
    // -4.5 and 98302.5. The other halves, 1.5, 7.5 and 32767.5, go to 2, 8 and 32768 under either
    // rule.
    const Case cases[] = {
        { 2, 0.5f, 5.0f / 3.0f - 1.0f },           // q = 4.5 -> 5 (half to even would give 4)
        { 2, -0.5f, 2.0f / 3.0f - 1.0f },          // q = 1.5 -> 2
        { 2, -2.5f, -5.0f / 3.0f - 1.0f },         // q = -4.5 -> -5 (even: -4); outside -1..1 is not clipped
        { 2, 1.5f, 8.0f / 3.0f - 1.0f },           // q = 7.5 -> 8
        { 2, 0.0f, 0.0f },
        { 2, 1.0f, 1.0f },
        { 2, -1.0f, -1.0f },
        { 2, 0.1f, 0.0f },                         // q = 3.3 -> 3
        { 2, 0.2f, 4.0f / 3.0f - 1.0f },           // q = 3.6 -> 4
        { 16, -0.5f, 32768.0f / 65535.0f - 1.0f }, // q = 32767.5 -> 32768
        { 16, 0.5f, 98303.0f / 65535.0f - 1.0f },  // q = 98302.5 -> 98303
        { 16, 0.25f, 81919.0f / 65535.0f - 1.0f }, // q = 81918.75 -> 81919
        { 8, -0.75f, 64.0f / 255.0f - 1.0f },      // q = 63.75 -> 64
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
        // Exact equality works because the expected values are written as q / levels - 1, in
        // float. The shorter 2.0f / 3.0f differs from 5.0f / 3.0f - 1.0f in its last bit.
        EXPECT_EQ (buffer.getSample (0, 0), c.expected) << c.bits << " bits, x " << c.x;
    }
}

TEST (BitCrusher, TwoBitsLeaveOnlyTheGridOfThirds)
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

    // Processing is in place, so the input is kept for the error bound below.
    juce::AudioBuffer<float> output (input);
    crusher.process (output, output.getNumSamples());

    std::set<float> seen;
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const float y = output.getSample (c, i);
            // Undoes the grid formula for 3 levels, so every output must land on a whole k from 0
            // to 6.
            const float k = (y + 1.0f) * 3.0f;
            EXPECT_NEAR (k, std::round (k), 1.0e-5f) << "sample " << i;
            // The grid step is 1/3, so the nearest level is at most 1/6 away. Comparing with the
            // input at the same index also shows that nothing is held at the default settings.
            EXPECT_LE (std::abs (y - input.getSample (c, i)), 1.0f / 6.0f + 1.0e-6f) << "sample " << i;
            seen.insert (y);
        }
    }
    // The set compares floats exactly, so 7 entries also mean that each level comes out as the
    // same float every time. The end levels catch only half as wide a range as the others, about
    // 1/12 of the noise each, which 8192 samples hit easily.
    EXPECT_EQ (seen.size(), 7u); // -1, -2/3, -1/3, 0, 1/3, 2/3, 1
}

TEST (BitCrusher, SilenceStaysExactlySilentAtEveryBitDepth)
{
    // Zero is a level of every grid: a crusher that starts from silence adds no offset, which the
    // output high-pass would otherwise let decay as a thump. Without its LFO the crusher leaves a
    // silent block untouched; with the LFO (which must tick) and for -0 it runs its loop: every
    // road gives +0, bit for bit.
    for (float amount : { 0.0f, 0.5f })
        for (float zero : { 0.0f, -0.0f })
            for (int bits = 1; bits <= 24; ++bits)
            {
                // With x = 0 the grid formula gives q = levels, and q / levels - 1 is exactly 0.
                // This still holds at 24 bits, where levels = 16777215 is a whole number that a
                // float represents exactly.
                BitCrusher crusher;
                crusher.prepare (kRate);
                crusher.setHoldFactor (3);
                crusher.setLfoAmount (amount);
                settleBits (crusher, bits);

                juce::AudioBuffer<float> buffer (2, 64);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 64; ++i)
                        buffer.setSample (c, i, zero);
                crusher.process (buffer, 64);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 64; ++i)
                    {
                        const float y = buffer.getSample (c, i);
                        // -0.0f == 0.0f is true, so the sign bit has to be tested separately to
                        // reject a negative zero.
                        ASSERT_TRUE (y == 0.0f && ! std::signbit (y))
                            << bits << " bits, amount " << amount << ", channel " << c << ", sample " << i;
                    }
            }
}

TEST (BitCrusher, SixteenBitsByDefaultOnlyRoundToTheFineGrid)
{
    // Neither setBits nor a settling block is used here: the depth in force straight after prepare
    // is what is tested.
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
            EXPECT_NEAR (buffer.getSample (c, i), input.getSample (c, i), 0.5 / 65535.0 + 1.0e-7); // half a step of 1 / 65535
    // A JUCE buffer carries a flag that marks it as all zero; after a block of noise it must not
    // be set, or later code could skip the samples.
    EXPECT_FALSE (buffer.hasBeenCleared());
}

TEST (BitCrusher, DownsampleValueMapsOntoOneToFiftySamples)
{
    struct Case { float x; float factor; };
    // The rows fit 50 * x limited to 1..50: 0.5 gives 25, 0.1 gives 5, 0 is raised to 1 and 2 is
    // cut to 50. The factor can be read back without prepare.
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

        // The second block must show the same runs as the first. With factor 50 and 64 samples, a
        // hold carried over would have 36 samples left and the second block would start with a run
        // of 36.
        for (int block = 0; block < 2; ++block)
        {
            juce::AudioBuffer<float> buffer (2, c.n);
            // The second block starts at -0.2 instead of -0.5, so a value left over from the first
            // block would be noticed.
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
                    // The tolerance lies above the 16-bit rounding error, about 0.000008, and
                    // below the ramp step of 0.001, so holding the neighbouring sample would fail.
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
    // At 16 bits q would be about 73625.69, so even a plain rounding pass over the tail would
    // change the marker.
    constexpr float marker = 0.123456f; // not on the 16-bit grid

    auto configure = [] (BitCrusher& crusher)
    {
        crusher.prepare (kRate);
        crusher.setLfoWave (WavetableLfo::sine);
        crusher.setLfoRate (3.0f);
        crusher.setLfoAmount (1.0f);
        crusher.setHoldFactor (1);
        // Both crushers start at the same phase. At full amount the hold length follows the LFO,
        // so any difference in how far it advances can show up as different samples.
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
        // The copy must be taken before the large buffer is processed, since that overwrites its
        // first n samples.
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
    // setBits only stores the request. The next block still runs at 16 bits and the one after it
    // at 2, which is why settleBits has to spend a block.
    EXPECT_EQ (crusher.getBitsInForce(), 16);

    buffer.clear();
    for (int i = 0; i < 8; ++i)
        buffer.setSample (0, i, 0.2f);
    crusher.process (buffer, 8);
    EXPECT_NEAR (buffer.getSample (0, 7), 0.2f, 1.0e-5f); // still 16 bits

    // The previous call replaced the samples with its output, so the input is written again.
    for (int i = 0; i < 8; ++i)
        buffer.setSample (0, i, 0.2f);
    crusher.process (buffer, 8);
    const float third = 4.0f / 3.0f - 1.0f; // 2 bits: 0.2 falls on the level 1/3
    // The first and last samples together show that the new depth holds from the start of the
    // block to its end.
    EXPECT_EQ (buffer.getSample (0, 0), third);
    EXPECT_EQ (buffer.getSample (0, 7), third);
}

TEST (BitCrusher, LfoLengthensTheHoldByOneToFortySamples)
{
    // Sine LFO restarted at phase 0 gives o = 0 at its first tick, so the first
    // run is m + factor with m = whole part of (0.5 * amount * 39 + 1).
    struct Case { float amount; int factor; int firstRun; };
    // Amount 1 gives 0.5 * 39 + 1 = 20.5, so m = 20 and the run is 21; amount 0.25 gives 5.875, so
    // 5 + 10 = 15; the last row would be 20 + 40 = 60 without the limit. Amount 0 stands outside
    // the formula, which would give 2: the hold is then the plain factor.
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

        // 128 samples exceed the longest hold of 50, so the first run is never cut by the block
        // end.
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
    // A square wave sits at its extremes, so m is 1 in one half of the cycle and 40 in the other;
    // with factor 1 that makes runs of 2 and 41.
    crusher.setLfoWave (WavetableLfo::square);
    crusher.setLfoRate (5.0f);
    crusher.setLfoAmount (1.0f);
    crusher.setHoldFactor (1);
    crusher.restartLfo (0);

    int shortest = 1000, longest = 0;
    constexpr int n = 4096;
    // 200 blocks of 4096 samples last about 18.6 s, some 93 cycles at 5 Hz, so both halves are met
    // many times.
    for (int block = 0; block < 200; ++block)
    {
        juce::AudioBuffer<float> buffer (2, n);
        // The ramp climbs from -2 to about 2.1. This relies on the crusher not clipping, since
        // clipped samples would merge into one long run and spoil the maximum.
        fillRamp (buffer, -2.0f);
        crusher.process (buffer, n);
        // Without dropping the last entry, a hold cut after one sample would make the shortest run
        // 1 instead of 2.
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
