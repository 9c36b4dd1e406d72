/*
 * Checks a biquad filter against references computed without it: an analog formula for the
 * frequency response, closed-form gains at the cutoff, and a second filter prepared directly at
 * the expected end state. Most tests hand settings to the filter, call prepare, then call
 * advanceRamps once per sample before processSample, since that call moves the ramps and brings in
 * a new type. What is set before prepare is in force at once, while cutoff, Q and gain set
 * afterwards ramp over the time given to prepare. The remaining tests cover the limits on each
 * setting, and what survives a reset, a change of rate or an unknown type.
 */
#include "engine/BiquadFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
using cd = std::complex<double>;
constexpr double pi = 3.14159265358979323846;

// The cases below fill this by position, so the order type, cutoff, Q, gain must stay. The
// reference formulas use the gain only for the peak and the shelves, and the shelves do not use Q.
struct Setting
{
    int type;
    double cutoffHz;
    double q;
    double gainDb;
};

// Independent reference: the analog prototype of each type with its cutoff at 1 rad/s,
// evaluated at s = j * tan (pi f / fs) / tan (pi fc / fs), which is where the bilinear
// transform with prewarping at the cutoff maps the digital frequency f.
cd analogResponse (const Setting& s, double f, double fs)
{
    const cd j (0.0, 1.0);
    // At the cutoff both tangents are equal and p is exactly j. There p2 + 1 vanishes and the
    // resonant denominator becomes j / q, so the low-pass has magnitude q, the band-pass 1 and the
    // notch 0.
    const cd p = j * std::tan (pi * f / fs) / std::tan (pi * s.cutoffHz / fs);
    const cd p2 = p * p;
    const double q = s.q;
    // The absolute gain makes a cut the exact reciprocal of the boost of the same size: 9 dB and
    // -9 dB both give v = 2.818, and the sign only swaps numerator and denominator below.
    const double v = std::pow (10.0, std::abs (s.gainDb) / 20.0);
    const bool boost = s.gainDb >= 0.0;
    const double r2 = std::sqrt (2.0);
    const double r2v = std::sqrt (2.0 * v);
    const cd resonant = p2 + p / q + 1.0;

    switch (s.type)
    {
        case BiquadFilter::lowPass:   return 1.0 / resonant;
        case BiquadFilter::highPass:  return p2 / resonant;
        case BiquadFilter::bandPass:  return (p / q) / resonant;
        case BiquadFilter::notch:     return (p2 + 1.0) / resonant;
        case BiquadFilter::peak:
        {
            // At p = j this is j * v / q against a denominator of j / q, so a boost peaks at
            // exactly v and a cut dips to 1 / v.
            const cd wide = p2 + p * v / q + 1.0;
            return boost ? wide / resonant : resonant / wide;
        }
        case BiquadFilter::lowShelf:
        {
            const cd flat = p2 + r2 * p + 1.0;
            // At p = j the squared magnitude is (v - 1)^2 + 2v = v^2 + 1, and that of the flat
            // part is 2. This is where the sqrt ((v^2 + 1) / 2) of the steady sine test comes
            // from.
            const cd shelf = p2 + r2v * p + v; // gain v towards DC, 1 at high frequencies
            return boost ? shelf / flat : flat / shelf;
        }
        case BiquadFilter::highShelf:
        {
            // Scaling p2 instead of the constant term mirrors the low shelf: for large p the ratio
            // tends to v, and for p near 0 it tends to 1.
            const cd flat = p2 + r2 * p + 1.0;
            const cd shelf = v * p2 + r2v * p + 1.0; // gain v at high frequencies
            return boost ? shelf / flat : flat / shelf;
        }
        default: return 0.0;
    }
}

// Settings given before prepare apply at once, without a ramp.
void prepareWith (BiquadFilter& filter, const Setting& s, double fs)
{
    filter.setType (s.type);
    filter.setCutoff (s.cutoffHz);
    filter.setQSetting (s.q);
    filter.setGainTarget (s.gainDb);
    filter.prepare (fs, 0.01);
}

// Sums the transform directly at one frequency, so the probe need not fall on an FFT bin. Given an
// impulse response, the result is the complex frequency response, provided the response has died
// away within the samples of h.
cd dft (const std::vector<double>& h, double f, double fs)
{
    cd sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar (1.0, -2.0 * pi * f * static_cast<double> (n) / fs);
    return sum;
}

// Feeds a unit sine through lane state left as it was, discards the first settle samples, then
// turns the RMS of the rest into an amplitude. The filter is not reset here, so settle must be
// long enough for both the onset and earlier signals to fade.
double steadyStateAmplitude (BiquadFilter& filter, double f, double fs, int settle, int periods)
{
    // The rounding costs nothing only if fs / f is a whole number; otherwise the window would not
    // hold whole periods and the result would be slightly off. The callers use 48 and 8 samples
    // per period.
    const int period = static_cast<int> (std::lround (fs / f));
    double sumSquares = 0.0;
    const int total = settle + periods * period;
    for (int n = 0; n < total; ++n)
    {
        filter.advanceRamps();
        const double y = filter.processSample (std::sin (2.0 * pi * f * n / fs));
        if (n >= settle)
            sumSquares += y * y;
    }
    // A sine of amplitude A has a mean square of A^2 / 2, hence the factor 2. With a unit input
    // the amplitude is also the gain at f.
    return std::sqrt (2.0 * sumSquares / (periods * period));
}

// EXPECT_DOUBLE_EQ allows a few units in the last place, so two routes to the same setting may
// round differently but not differ in substance.
void expectSameCoefficients (const BiquadFilter::Coefficients& a, const BiquadFilter::Coefficients& b)
{
    EXPECT_DOUBLE_EQ (a.b0, b.b0);
    EXPECT_DOUBLE_EQ (a.b1, b.b1);
    EXPECT_DOUBLE_EQ (a.b2, b.b2);
    EXPECT_DOUBLE_EQ (a.a1, b.a1);
    EXPECT_DOUBLE_EQ (a.a2, b.a2);
}
} // namespace

TEST (BiquadFilter, everyTypeMatchesItsAnalogPrototypeThroughTheBilinearTransform)
{
    // The peak and both shelves appear with a boost and a cut, so both branches of each reference
    // formula are compared.
    const Setting settings[] = {
        { BiquadFilter::lowPass, 1000.0, 0.707, 0.0 },
        { BiquadFilter::lowPass, 5000.0, 4.0, 0.0 },
        { BiquadFilter::highPass, 2000.0, 0.707, 0.0 },
        { BiquadFilter::highPass, 8000.0, 0.3, 0.0 },
        { BiquadFilter::bandPass, 3000.0, 2.0, 0.0 },
        { BiquadFilter::notch, 1500.0, 1.0, 0.0 },
        { BiquadFilter::peak, 2500.0, 1.5, 9.0 },
        { BiquadFilter::peak, 2500.0, 1.5, -9.0 },
        { BiquadFilter::lowShelf, 1200.0, 0.707, 6.0 },
        { BiquadFilter::lowShelf, 1200.0, 0.707, -12.0 },
        { BiquadFilter::highShelf, 6000.0, 0.707, 4.5 },
        { BiquadFilter::highShelf, 6000.0, 0.707, -7.5 },
    };
    // All probes lie below half of the lower rate, 22050 Hz. Two of them hit a cutoff exactly:
    // 1500 Hz is the zero of the notch and 2500 Hz the centre of the peak.
    const double probes[] = { 50.0, 700.0, 1500.0, 2500.0, 6000.0, 15000.0 };

    for (const double fs : { 44100.0, 96000.0 })
        for (const auto& s : settings)
        {
            SCOPED_TRACE (testing::Message() << "type " << s.type << " fc " << s.cutoffHz << " q " << s.q
                                             << " gain " << s.gainDb << " fs " << fs);
            BiquadFilter filter;
            prepareWith (filter, s, fs);

            // Lane 1 gets silence while lane 0 gets the impulse: the lanes share coefficients
            // but not memory.
            std::vector<double> h (16384);
            for (size_t n = 0; n < h.size(); ++n)
            {
                // One step per sample serves both lanes; calling it once per lane would run any
                // ramp at twice its speed.
                filter.advanceRamps();
                h[n] = filter.processSample (n == 0 ? 1.0 : 0.0, 0);
                ASSERT_EQ (filter.processSample (0.0, 1), 0.0);
            }

            for (const double f : probes)
            {
                const cd expected = analogResponse (s, f, fs);
                const cd measured = dft (h, f, fs);
                // Comparing the complex values checks phase as well as level. The tolerance is
                // relative only above magnitude 1, because at the centre of the notch the expected
                // value is practically 0 and a purely relative tolerance would leave no room for
                // rounding.
                EXPECT_NEAR (std::abs (measured - expected), 0.0, 1e-9 * std::max (1.0, std::abs (expected)))
                    << "at " << f << " Hz: |H| " << std::abs (measured) << " expected " << std::abs (expected);
            }
        }
}

TEST (BiquadFilter, gainAtTheCutoffFromASteadySine)
{
    // 1000 Hz at 48000 Hz: 48 samples per period, so the RMS over whole periods is exact.
    constexpr double fs = 48000.0;
    constexpr double fc = 1000.0;
    // For 6 dB, v is 1.995 and the result sqrt ((3.981 + 1) / 2) = 1.578, about 4 dB. The argument
    // is the size of the gain; a cut takes the reciprocal at the call.
    const auto shelfAtCutoff = [] (double db)
    {
        const double v = std::pow (10.0, db / 20.0);
        return std::sqrt ((v * v + 1.0) / 2.0);
    };
    struct Case
    {
        Setting s;
        double expectedAmplitude;
    };
    const Case cases[] = {
        { { BiquadFilter::lowPass, fc, 0.707, 0.0 }, 0.707 }, // -3 dB
        { { BiquadFilter::lowPass, fc, 0.1, 0.0 }, 0.1 },
        { { BiquadFilter::lowPass, fc, 10.0, 0.0 }, 10.0 }, // resonance peak
        { { BiquadFilter::highPass, fc, 0.707, 0.0 }, 0.707 },
        { { BiquadFilter::highPass, fc, 3.0, 0.0 }, 3.0 },
        { { BiquadFilter::bandPass, fc, 2.0, 0.0 }, 1.0 },
        { { BiquadFilter::notch, fc, 1.0, 0.0 }, 0.0 },
        { { BiquadFilter::peak, fc, 1.0, 12.0 }, std::pow (10.0, 12.0 / 20.0) },
        { { BiquadFilter::peak, fc, 1.0, -12.0 }, std::pow (10.0, -12.0 / 20.0) },
        // The shelves' fixed second-order shape gives sqrt ((V^2 + 1) / 2) at the cutoff for a
        // shelf gain V, and its reciprocal for a cut.
        { { BiquadFilter::lowShelf, fc, 0.707, 6.0 }, shelfAtCutoff (6.0) },
        { { BiquadFilter::lowShelf, fc, 0.707, -10.0 }, 1.0 / shelfAtCutoff (10.0) },
        { { BiquadFilter::highShelf, fc, 0.707, 8.0 }, shelfAtCutoff (8.0) },
        { { BiquadFilter::highShelf, fc, 0.707, -6.0 }, 1.0 / shelfAtCutoff (6.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.s.type << " q " << c.s.q << " gain " << c.s.gainDb);
        BiquadFilter filter;
        prepareWith (filter, c.s, fs);
        // One second of settling comes before 100 periods of 48 samples, so 4800 samples are
        // measured.
        EXPECT_NEAR (steadyStateAmplitude (filter, fc, fs, 48000, 100), c.expectedAmplitude, 1e-6 * std::max (1.0, c.expectedAmplitude));
    }
}

// Compares the ramp with a straight line at every sample, so a wrong length, an uneven step or a
// finish one sample early or late all fail.
TEST (BiquadFilter, rampsTakeExactlyTheirLengthInEqualSteps)
{
    struct Case
    {
        double fs;
        int expectedLength;
    };
    // The expected lengths are the rate times the 0.01 s given to prepare, for example 48000 *
    // 0.01 = 480.
    for (const Case c : { Case { 44100.0, 441 }, Case { 48000.0, 480 }, Case { 1000.0, 10 } })
    {
        SCOPED_TRACE (c.fs);
        BiquadFilter filter;
        filter.setCutoff (200.0);
        filter.setQSetting (0.5);
        filter.prepare (c.fs, 0.01);
        ASSERT_FALSE (filter.isRamping());

        const double from = 200.0 / c.fs;
        const double to = 400.0 / c.fs;
        filter.setCutoff (400.0);
        filter.setQSetting (2.0);
        filter.setGainTarget (6.0);

        // At 1000 Hz the normalised frequency goes from 0.2 to 0.4 in 10 steps of 0.02; after 5
        // steps it is 0.3, with Q at 1.25 and the gain at 3 dB.
        const double stepSize = (to - from) / c.expectedLength;
        for (int k = 1; k <= c.expectedLength; ++k)
        {
            filter.advanceRamps();
            ASSERT_NEAR (filter.getNormalisedFrequency(), from + k * stepSize, 1e-12) << "sample " << k;
            ASSERT_NEAR (filter.getQ(), 0.5 + k * (1.5 / c.expectedLength), 1e-12) << "sample " << k;
            ASSERT_NEAR (filter.getGain(), k * (6.0 / c.expectedLength), 1e-12) << "sample " << k;
            // The flag must drop on the very sample that reaches the target, not on the one after
            // it.
            ASSERT_EQ (filter.isRamping(), k < c.expectedLength) << "sample " << k;

            if (k == c.expectedLength / 2)
            {
                // The same targets again do not restart the ramps.
                filter.setCutoff (400.0);
                filter.setQSetting (2.0);
                filter.setGainTarget (6.0);
            }
        }

        // These comparisons are exact on purpose: the ramp has to end on the target itself, while
        // a sum of rounded steps could miss it by a tiny amount that would then stay.
        EXPECT_EQ (filter.getNormalisedFrequency(), to);
        EXPECT_EQ (filter.getQ(), 2.0);
        EXPECT_EQ (filter.getGain(), 6.0);

        // The ramped end point gives the coefficients of a filter set up there directly.
        BiquadFilter direct;
        prepareWith (direct, { BiquadFilter::lowPass, 400.0, 2.0, 6.0 }, c.fs);
        expectSameCoefficients (filter.getCoefficients(), direct.getCoefficients());
    }
}

// After 100 of 441 steps the cutoff stands near 1226.8 Hz. The new ramp has to start there and
// take the full 441 samples to 500 Hz, not just the 341 left of the old one; starting from 1000 or
// 2000 Hz would be a jump.
TEST (BiquadFilter, aNewTargetMidRampRestartsFromWhereTheRampIs)
{
    BiquadFilter filter;
    filter.setCutoff (1000.0);
    filter.prepare (44100.0, 0.01);

    filter.setCutoff (2000.0);
    for (int k = 0; k < 100; ++k)
        filter.advanceRamps();
    const double midway = filter.getNormalisedFrequency();

    filter.setCutoff (500.0);
    const double stepSize = (500.0 / 44100.0 - midway) / 441.0;
    for (int k = 1; k <= 441; ++k)
    {
        filter.advanceRamps();
        ASSERT_NEAR (filter.getNormalisedFrequency(), midway + k * stepSize, 1e-12) << "sample " << k;
    }
    EXPECT_FALSE (filter.isRamping());
}

TEST (BiquadFilter, aRampOfLengthZeroTakesTheNewValueAtOnce)
{
    BiquadFilter filter;
    filter.setCutoff (1000.0);
    filter.prepare (44100.0, 0.0);

    filter.setCutoff (3000.0);
    filter.setQSetting (4.0);
    // The settings came after prepare, so one step is still needed to bring them in, even though
    // the ramp has no length.
    filter.advanceRamps();
    EXPECT_FALSE (filter.isRamping());

    BiquadFilter direct;
    prepareWith (direct, { BiquadFilter::lowPass, 3000.0, 4.0, 0.0 }, 44100.0);
    expectSameCoefficients (filter.getCoefficients(), direct.getCoefficients());
}

TEST (BiquadFilter, settingsTakenAtOnceSkipTheRampsAndEmptyTheMemory)
{
    // For a user that is silent: whatever was handed in (and a ramp still running) is in force at
    // once, as if the filter had been set up there, memory included.
    BiquadFilter filter;
    filter.setCutoff (1000.0);
    filter.prepare (44100.0, 0.01);
    filter.setCutoff (2000.0);
    for (int k = 0; k < 100; ++k)
    {
        filter.advanceRamps();
        // The alternating input keeps the lane's memory filled, so the zeros expected later show
        // that it was emptied.
        filter.processSample (k % 2 == 0 ? 1.0 : -1.0, 0);
    }
    // Without a running ramp and filled memory at this point, the checks after takeSettingsAtOnce
    // could pass even if that call did nothing.
    ASSERT_TRUE (filter.isRamping());
    ASSERT_NE (filter.getLaneState (0).s1, 0.0);

    filter.setType (BiquadFilter::highPass);
    filter.setCutoff (300.0);
    filter.setQSetting (4.0);
    // The type, cutoff and Q set just above are all still waiting, and the ramp to 2000 Hz has 341
    // samples to go. This one call has to settle all of it, with no advanceRamps before the
    // checks.
    filter.takeSettingsAtOnce();

    EXPECT_FALSE (filter.isRamping());
    EXPECT_EQ (filter.getNormalisedFrequency(), 300.0 / 44100.0);
    EXPECT_EQ (filter.getQ(), 4.0);
    for (int lane = 0; lane < BiquadFilter::kLanes; ++lane)
    {
        EXPECT_EQ (filter.getLaneState (lane).s1, 0.0);
        EXPECT_EQ (filter.getLaneState (lane).s2, 0.0);
    }
    BiquadFilter direct;
    prepareWith (direct, { BiquadFilter::highPass, 300.0, 4.0, 0.0 }, 44100.0);
    expectSameCoefficients (filter.getCoefficients(), direct.getCoefficients());

    filter.advanceRamps();
    EXPECT_FALSE (filter.isRamping()) << "nothing is left to ramp to";
}

TEST (BiquadFilter, cutoffIsHeldBetweenOneHertzAndTheLimit)
{
    struct Case
    {
        double fs;
        double limit;
    };
    // The limits fit the smaller of 22000 Hz and half the rate less 2 Hz: 44100 Hz would allow
    // 22048 and is held to 22000, while 32000 Hz gives 16000 - 2 = 15998.
    for (const Case c : { Case { 44100.0, 22000.0 }, Case { 48000.0, 22000.0 }, Case { 32000.0, 15998.0 }, Case { 1000.0, 498.0 } })
    {
        SCOPED_TRACE (c.fs);
        BiquadFilter filter;
        filter.prepare (c.fs, 0.01);
        EXPECT_EQ (filter.getLimit(), c.limit);
        // The default cutoff of 20000 Hz is held at the limit by prepare.
        EXPECT_DOUBLE_EQ (filter.getNormalisedFrequency(), std::min (20000.0, c.limit) / c.fs);

        struct Request
        {
            double hz;
            double expected;
        };
        // NaN must end at the lower bound. It fails every ordered comparison, so reordering the
        // comparisons in a clamp can change where it lands or let it through.
        for (const Request r : { Request { 30000.0, c.limit }, Request { c.limit + 1.0, c.limit }, Request { 0.5, 1.0 },
                                 Request { -100.0, 1.0 }, Request { 0.0, 1.0 }, Request { std::nan (""), 1.0 } })
        {
            filter.setCutoff (r.hz);
            // The getter gives the held target straight away, while the normalised frequency
            // arrives only when the ramp ends. The longest ramp here is 480 samples, so 600 steps
            // finish it at every rate.
            EXPECT_EQ (filter.getCutoff(), r.expected) << "requested " << r.hz;
            for (int k = 0; k < 600; ++k)
                filter.advanceRamps();
            EXPECT_DOUBLE_EQ (filter.getNormalisedFrequency(), r.expected / c.fs) << "requested " << r.hz;
        }
    }
}

TEST (BiquadFilter, qIsHeldBetweenPointOneAndTen)
{
    struct Case
    {
        double requested;
        double used;
    };
    // As with the cutoff, NaN is expected at the lower bound, 0.1. The last case lies inside the
    // range and must pass through unchanged.
    for (const Case c : { Case { 0.0, 0.1 }, Case { 0.05, 0.1 }, Case { -3.0, 0.1 }, Case { std::nan (""), 0.1 },
                          Case { 12.0, 10.0 }, Case { 1e9, 10.0 }, Case { 0.5, 0.5 } })
    {
        SCOPED_TRACE (c.requested);
        BiquadFilter ramped;
        ramped.setQSetting (c.requested);
        EXPECT_EQ (ramped.getQSetting(), c.used);
        ramped.prepare (44100.0, 0.01);
        EXPECT_EQ (ramped.getQ(), c.used);

        // The direct setter and the coefficient computation clamp as well.
        BiquadFilter direct;
        direct.prepare (44100.0, 0.01);
        // Unlike setQSetting after prepare, this takes effect without a single advanceRamps, which
        // is why the value and the coefficients can be compared right away.
        direct.setQ (c.requested);
        EXPECT_EQ (direct.getQ(), c.used);
        expectSameCoefficients (direct.getCoefficients(), ramped.getCoefficients());
    }
}

TEST (BiquadFilter, normalisedFrequencyStaysBelowNyquist)
{
    // The unit is cycles per sample, so 0.5 is half the sample rate. The prewarping tangent, tan
    // (pi * x), has its pole there, so the value has to be held below it for the coefficients to
    // stay finite.
    for (const double x : { 0.5, 0.7, 3.0 })
    {
        BiquadFilter filter;
        filter.setType (BiquadFilter::highPass);
        filter.prepare (44100.0, 0.01);
        filter.setNormalisedFrequency (x);
        EXPECT_EQ (filter.getNormalisedFrequency(), BiquadFilter::kMaximumNormalisedFrequency);
        const auto& c = filter.getCoefficients();
        for (const double v : { c.b0, c.b1, c.b2, c.a1, c.a2 })
            EXPECT_TRUE (std::isfinite (v)) << x;
    }

    BiquadFilter low;
    low.prepare (44100.0, 0.01);
    // Zero is held to the smallest allowed frequency, so a cutoff of 0 never reaches the
    // coefficients.
    low.setNormalisedFrequency (0.0);
    EXPECT_EQ (low.getNormalisedFrequency(), BiquadFilter::kMinimumNormalisedFrequency);
}

TEST (BiquadFilter, outputHighPassAt22HertzRemovesDcAndStaysFinite)
{
    for (const double fs : { 44100.0, 1000.0 })
    {
        SCOPED_TRACE (fs);
        BiquadFilter filter;
        filter.setType (BiquadFilter::highPass);
        filter.setCutoff (22.0);
        filter.prepare (fs, 0.01);
        EXPECT_DOUBLE_EQ (filter.getNormalisedFrequency(), 22.0 / fs);

        // Seeded noise riding on a DC offset of 0.5, for 4 seconds.
        std::mt19937 random (1234);
        std::uniform_real_distribution<double> noise (-0.5, 0.5);
        const int total = static_cast<int> (4.0 * fs);
        double tailSum = 0.0;
        int tailCount = 0;
        for (int n = 0; n < total; ++n)
        {
            filter.advanceRamps();
            const double y = filter.processSample (0.5 + noise (random));
            ASSERT_TRUE (std::isfinite (y)) << "sample " << n;
            ASSERT_LT (std::abs (y), 4.0) << "sample " << n;
            if (n >= total / 2)
            {
                // The sum keeps its sign, so the noise averages out and only a remaining offset
                // shows. Just the second half counts, two seconds after the start, when the
                // response to the 0.5 step has faded.
                tailSum += y;
                ++tailCount;
            }
        }
        EXPECT_NEAR (tailSum / tailCount, 0.0, 0.01) << "the DC offset is gone";

        // A tone well above the cutoff passes unchanged in level.
        const double f = fs / 8.0;
        // The filter still holds memory from the noise, which the settling time of one second (fs
        // samples) lets fade. At fs / 8 a period is exactly 8 samples, so 50 periods make 400
        // measured samples.
        EXPECT_NEAR (steadyStateAmplitude (filter, f, fs, static_cast<int> (fs), 50), 1.0, 0.01);
    }
}

TEST (BiquadFilter, typeChangesArriveAtTheNextSampleAndUnknownTypesKeepTheCoefficients)
{
    BiquadFilter filter;
    filter.setCutoff (3000.0);
    filter.setQSetting (1.0);
    filter.prepare (44100.0, 0.01);

    // The loop relies on the type constants being consecutive from lowPass to highShelf. A type
    // added after highShelf would not be covered until the upper bound moves.
    for (int type = BiquadFilter::lowPass; type <= BiquadFilter::highShelf; ++type)
    {
        SCOPED_TRACE (type);
        filter.setType (type);
        filter.advanceRamps();
        EXPECT_EQ (filter.getType(), type);
        // A type change alone switches in one step and starts no ramp.
        EXPECT_FALSE (filter.isRamping());

        BiquadFilter direct;
        prepareWith (direct, { type, 3000.0, 1.0, 0.0 }, 44100.0);
        expectSameCoefficients (filter.getCoefficients(), direct.getCoefficients());
        expectSameCoefficients (filter.getCoefficients (1), direct.getCoefficients (1));
    }

    filter.setType (BiquadFilter::bandPass);
    filter.advanceRamps();
    // A copy, not a reference: it has to keep the band-pass values at 3000 Hz while the filter
    // goes on changing.
    const auto bandPass = filter.getCoefficients();
    for (const int unknown : { 7, -1, 42 })
    {
        filter.setType (unknown);
        filter.advanceRamps();
        filter.setCutoff (5000.0); // a running ramp recomputes every sample
        // The ramp takes 441 samples, so 500 steps cover the whole way to 5000 Hz. The
        // coefficients must still be those of the band-pass at 3000 Hz.
        for (int k = 0; k < 500; ++k)
            filter.advanceRamps();
        expectSameCoefficients (filter.getCoefficients(), bandPass);
        // Going back to 3000 Hz lets the next unknown type start a real ramp to 5000 Hz; asking
        // for a target already reached would start none.
        filter.setCutoff (3000.0);
        for (int k = 0; k < 500; ++k)
            filter.advanceRamps();
    }
}

TEST (BiquadFilter, resetClearsTheMemoryWithoutMovingTheRamps)
{
    BiquadFilter filter;
    filter.setCutoff (500.0);
    filter.prepare (44100.0, 0.01);
    // Set after prepare, so this starts a ramp of 441 samples. The 200 steps below leave it
    // unfinished, with 241 to go.
    filter.setCutoff (5000.0);

    std::mt19937 random (99);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    for (int k = 0; k < 200; ++k)
    {
        filter.advanceRamps();
        filter.processSample (noise (random), 0);
        filter.processSample (noise (random), 1);
    }

    // Both values are copied, so the reset cannot change what the filter is compared with
    // afterwards.
    const auto ramp = filter.getCutoffRamp();
    const auto before = filter.getCoefficients();
    ASSERT_NE (filter.processSample (0.0, 0), 0.0) << "memory holds something before the reset";

    filter.reset();

    EXPECT_EQ (filter.getCutoffRamp().countdown, ramp.countdown);
    EXPECT_EQ (filter.getCutoffRamp().current, ramp.current);
    EXPECT_EQ (filter.getCutoffRamp().target, ramp.target);
    EXPECT_TRUE (filter.isRamping());
    expectSameCoefficients (filter.getCoefficients(), before);
    // With zero input only the memory can produce output, so an exact 0 shows that the lane is
    // empty.
    for (int lane = 0; lane < BiquadFilter::kLanes; ++lane)
        EXPECT_EQ (filter.processSample (0.0, lane), 0.0) << "lane " << lane;

    // The ramp goes on to its end.
    int remaining = 0;
    while (filter.isRamping())
    {
        filter.advanceRamps();
        ++remaining;
    }
    // The count of steps actually taken confirms that the reset neither shortened nor restarted
    // the ramp.
    EXPECT_EQ (remaining, ramp.countdown);
}

TEST (BiquadFilter, prepareAtANewRateKeepsTheSettingsInHertz)
{
    BiquadFilter filter;
    filter.setType (BiquadFilter::highPass);
    filter.setCutoff (5000.0);
    filter.setQSetting (3.0);
    filter.prepare (44100.0, 0.01);
    // Only one of 441 steps is taken, so the cutoff in force is still close to 5000 Hz when the
    // rate changes.
    filter.setCutoff (8000.0); // mid-ramp when the rate changes
    filter.advanceRamps();

    filter.prepare (96000.0, 0.01);
    EXPECT_FALSE (filter.isRamping());
    EXPECT_EQ (filter.getType(), BiquadFilter::highPass);
    // The pending target counts, not the point the ramp had reached: 8000 / 96000 is about 0.083.
    // Keeping the old normalised value instead would more than double the cutoff in hertz.
    EXPECT_DOUBLE_EQ (filter.getNormalisedFrequency(), 8000.0 / 96000.0);
    EXPECT_EQ (filter.getQ(), 3.0);
    // The ramp length follows the new rate: 96000 * 0.01 = 960 samples, where it was 441 before.
    EXPECT_EQ (filter.getCutoffRamp().length, 960);

    filter.advanceRamps();
    EXPECT_FALSE (filter.isRamping()) << "prepare leaves nothing pending";
}
