/*
 * Measures the embedded waveform data that WaveTables::get() hands out: short tables holding one
 * cycle of kTablePoints values, and longer looped tables whose length is looked up by type. The
 * tests read the raw points and derive peak, mean, harmonic strength, level steps and the jump at
 * the loop point. Nothing here writes to the tables, so the tests share one instance and need no
 * particular order. Exact lengths, levels and positions are written out as numbers and must change
 * together with the data.
 */
#include "engine/WaveTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <set>
#include <string>

using VantrelOrbel::WaveTables;
using namespace VantrelOrbel::WaveNumbering;

namespace
{
const WaveTables& tables() { return WaveTables::get(); }

// Magnitude of harmonic k of a 600-point cycle.
double harmonic (const float* t, int k)
{
    // Correlates the cycle with a unit vector that turns k times over the table, then scales by 2
    // / 600 so that a sine of amplitude A at harmonic k gives A. The scale suits k from 1 to 299;
    // k = 0 would give twice the offset.
    std::complex<double> sum;
    for (int i = 0; i < kTablePoints; ++i)
        sum += static_cast<double> (t[i]) * std::polar (1.0, -2.0 * M_PI * k * i / kTablePoints);
    return std::abs (sum) * 2.0 / kTablePoints;
}

double mean (const float* t, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += t[i];
    return sum / n;
}
} // namespace

TEST (WaveTables, EveryTableIsEmbeddedWithItsLength)
{
    EXPECT_TRUE (tables().isComplete());

    for (int t = 0; t < kTableCount; ++t)
        EXPECT_NE (tables().getTable (t), nullptr) << "table " << t;
    // Each value serves both lookups: 14 asks for short table 14 and, less 10, for long table 4,
    // while -1 and 99 become -11 and 89. Out-of-range requests must give null and length 0.
    for (int outside : { -1, 14, 99 })
    {
        EXPECT_EQ (tables().getTable (outside), nullptr);
        EXPECT_EQ (tables().getLongTable (outside - 10), nullptr);
        EXPECT_EQ (WaveTables::getLongTableLength (outside - 10), 0);
    }

    struct Long
    {
        int type, points;
    };
    for (const auto& l : { Long { kLongNoise, 226800 }, Long { kLongMotor, 2195 }, Long { kLongNoise2, 35375 },
                           Long { kLongNoise3, 4515 } })
    {
        EXPECT_NE (tables().getLongTable (l.type), nullptr) << "type " << l.type;
        EXPECT_EQ (WaveTables::getLongTableLength (l.type), l.points) << "type " << l.type;
    }
}

// Every point, times the gain the oscillator gives it, lies within full scale, and no table is
// silent or carries a large offset (the pulses excepted, whose offset is their duty cycle).
TEST (WaveTables, ValuesStayWithinFullScaleAfterTheirGains)
{
    for (int t = 0; t < kTableCount; ++t)
    {
        SCOPED_TRACE (kTableFileNames[static_cast<size_t> (t)]);
        const float* v = tables().getTable (t);
        float peak = 0.0f;
        for (int i = 0; i < kTablePoints; ++i)
        {
            // This has to precede std::max, which keeps its first argument when the second is NaN:
            // a NaN point would leave the peak untouched and go unnoticed.
            ASSERT_TRUE (std::isfinite (v[i]));
            peak = std::max (peak, std::abs (v[i]));
        }
        EXPECT_LE (peak, 1.0f);
        EXPECT_GT (peak, 0.5f);
        // With equal and opposite levels L, a pulse that is high for a quarter of the cycle
        // averages 0.25 L - 0.75 L = -L / 2, far beyond the 0.02 allowed to the balanced shapes.
        if (t != kTablePulse25 && t != kTablePulse12)
        {
            EXPECT_LT (std::abs (mean (v, kTablePoints)), 0.02);
        }
    }

    for (int type = 0; type < kLongTableCount; ++type)
    {
        SCOPED_TRACE (kLongTableFileNames[static_cast<size_t> (type)]);
        const float* v = tables().getLongTable (type);
        const int n = WaveTables::getLongTableLength (type);
        const float gain = kLongTableGains[static_cast<size_t> (type)];
        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            ASSERT_TRUE (std::isfinite (v[i]));
            peak = std::max (peak, std::abs (v[i] * gain));
        }
        EXPECT_LE (peak, 1.0f);
        EXPECT_GT (peak, 0.5f);
        EXPECT_LT (std::abs (mean (v, n)), 0.07); // the 16 noise levels centre on -0.0625
    }
}

TEST (WaveTables, NoiseHoldsEachOfSixteenLevelsForFourteenPoints)
{
    const float* v = tables().getLongTable (kLongNoise);
    const int n = WaveTables::getLongTableLength (kLongNoise);
    ASSERT_EQ (n % 14, 0);

    std::set<int> levelsSeen;
    int changes = 0;
    for (int block = 0; block < n / 14; ++block)
    {
        const float level = v[block * 14];
        // Turns a level into its step number: -1 gives 0 and 0.875 gives 15. As 0.125 is a power
        // of two, the sum is exact in float for levels on the grid, so the comparison with floor
        // needs no tolerance.
        const float step = (level + 1.0f) / 0.125f;
        ASSERT_EQ (step, std::floor (step)) << "point " << block * 14 << " is " << level;
        ASSERT_GE (step, 0.0f);
        ASSERT_LE (step, 15.0f);
        levelsSeen.insert (static_cast<int> (step));
        for (int i = 1; i < 14; ++i)
            ASSERT_EQ (v[block * 14 + i], level) << "point " << block * 14 + i;
        if (block > 0 && v[(block - 1) * 14] != level)
            ++changes;
    }
    EXPECT_EQ (levelsSeen.size(), 16u);
    // a random draw of 16 levels repeats the previous one 1 time in 16
    EXPECT_GT (changes, (n / 14) * 8 / 10);
}

TEST (WaveTables, PlainShapesHaveTheirDrawnForm)
{
    const float* square = tables().getTable (kTableSquare);
    EXPECT_NEAR (square[150], 0.79f, 0.01f);
    EXPECT_NEAR (square[450], -0.79f, 0.01f);
    EXPECT_GT (square[0], 0.85f);     // the overshoot at the rising edge
    EXPECT_LT (square[300], -0.85f);  // and at the falling edge
    EXPECT_NEAR (square[20], 0.79f, 0.01f);
    EXPECT_NEAR (square[320], -0.79f, 0.01f);

    struct Pulse
    {
        int table, highPoints;
    };
    for (const auto& p : { Pulse { kTableSquare, 300 }, Pulse { kTablePulse25, 150 }, Pulse { kTablePulse12, 75 } })
    {
        const float* v = tables().getTable (p.table);
        // The sign must flip exactly once, at the given point: 300, 150 and 75 of 600 are duty
        // cycles of 1/2, 1/4 and 1/8. A point of exactly zero counts as low.
        for (int i = 0; i < kTablePoints; ++i)
            ASSERT_EQ (v[i] > 0.0f, i < p.highPoints) << "table " << p.table << " point " << i;
    }

    const float* saw = tables().getTable (kTableSaw);
    EXPECT_NEAR (saw[0], 0.75f, 0.01f);
    EXPECT_NEAR (saw[599], -0.75f, 0.01f);
    for (int i = 1; i < kTablePoints; ++i)
        ASSERT_LT (saw[i], saw[i - 1]) << "point " << i;

    for (int t : { kTableSine, kTableTriangle })
    {
        const float* v = tables().getTable (t);
        EXPECT_EQ (v[0], 0.0f) << "table " << t;
        EXPECT_GT (v[1], 0.0f) << "table " << t;
        // Both searches return the first extreme, so a flat top that began before point 150, a
        // quarter of the cycle, would fail too.
        EXPECT_EQ (std::max_element (v, v + kTablePoints) - v, 150) << "table " << t;
        EXPECT_EQ (std::min_element (v, v + kTablePoints) - v, 450) << "table " << t;
    }
}

// The named sounds are distinct cycles that sound at the note played: the fundamental carries a
// fair share of the strongest harmonic, and each has overtones of its own.
TEST (WaveTables, NamedTimbresAreDistinctCyclesAtTheNotesPitch)
{
    const int named[] = { kTableVoice,      kTableEPiano, kTableGuitar, kTableBell,
                          kTableTransistor, kTableDuck,   kTableMatrix, kTableString };
    for (int t : named)
    {
        SCOPED_TRACE (kTableFileNames[static_cast<size_t> (t)]);
        const float* v = tables().getTable (t);
        double strongest = 0.0, overtones = 0.0;
        // Overtones are summed as plain magnitudes over harmonics 2 to 40, so a pure sine fails
        // the second check below. For the first, a strongest harmonic of 0.6 needs a fundamental
        // above 0.18.
        for (int k = 1; k <= 40; ++k)
        {
            strongest = std::max (strongest, harmonic (v, k));
            if (k > 1)
                overtones += harmonic (v, k);
        }
        EXPECT_GT (harmonic (v, 1), 0.3 * strongest);
        EXPECT_GT (overtones, 0.3 * harmonic (v, 1));
    }

    for (int a = 0; a < kTableCount; ++a)
        for (int b = a + 1; b < kTableCount; ++b)
            EXPECT_FALSE (std::equal (tables().getTable (a), tables().getTable (a) + kTablePoints, tables().getTable (b)))
                << "tables " << a << " and " << b << " are the same";
}

// A long table loops without a click: the step from its last point back to its first is no
// larger than the steps inside it.
TEST (WaveTables, LongTablesJoinAtTheirLoop)
{
    for (int type = 0; type < kLongTableCount; ++type)
    {
        SCOPED_TRACE (kLongTableFileNames[static_cast<size_t> (type)]);
        const float* v = tables().getLongTable (type);
        const int n = WaveTables::getLongTableLength (type);
        // The yardstick is the root mean square of the n - 1 inner steps, and the seam may reach
        // three times that. In the noise table only about one step in 14 can be nonzero, so its
        // RMS is roughly 0.27 of a typical level change and the seam limit roughly 0.8 of one.
        double sumSquares = 0.0;
        for (int i = 1; i < n; ++i)
            sumSquares += (v[i] - v[i - 1]) * (v[i] - v[i - 1]);
        const double typicalStep = std::sqrt (sumSquares / (n - 1));
        EXPECT_LE (std::abs (v[0] - v[n - 1]), 3.0 * typicalStep);
    }
}
