// The fast tangent and power of two against the library functions they replace, over every input
// their callers can give: the bounds asserted here are what lets the voices use them per sample.

#include "engine/BiquadFilter.h"
#include "engine/FastMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double eps = std::numeric_limits<double>::epsilon();

// Sample rates a host may run at, and the cutoff sweep's ratio between neighbouring points.
constexpr double kLowestRate = 1000.0;
constexpr double kHighestRate = 768000.0;
constexpr double kRateStep = 1.01;
constexpr double kCutoffStep = 1.0005;
constexpr double kCoefficientCutoffStep = 1.005;

// The cutoffs a filter can be given at a rate: 1 Hz up to its limit, min (22000, (rate - 4) / 2).
template <typename Fn>
void forEveryRateAndCutoff (Fn&& fn, double cutoffStep = kCutoffStep)
{
    for (double rate = kLowestRate;; rate = std::min (rate * kRateStep, kHighestRate))
    {
        const double limit = std::min (BiquadFilter::kMaximumCutoffHz, (rate - BiquadFilter::kNyquistMarginHz) / 2.0);
        for (double hz = BiquadFilter::kMinimumCutoffHz;; hz = std::min (hz * cutoffStep, limit))
        {
            fn (rate, hz);
            if (hz == limit)
                break;
        }
        if (rate == kHighestRate)
            break;
    }
}

double relativeError (double value, double reference)
{
    return std::abs (value - reference) / std::abs (reference);
}
} // namespace

TEST (FastMath, tangentMatchesTheDoubleFormForEveryCutoffAtEveryRate)
{
    // Measured worst: 6.9e-13, next to Nyquist at the lowest rates, where the double form's own
    // rounding of pi x dominates (see the next test); elsewhere a few units in the last place.
    constexpr double kBound = 1.0e-12;
    double worst = 0.0;
    forEveryRateAndCutoff ([&] (double rate, double hz) {
        const double x = hz / rate;
        worst = std::max (worst, relativeError (FastMath::tanPi (x), std::tan (pi * x)));
    });
    EXPECT_LE (worst, kBound);
    std::printf ("tangent, worst relative error over 1 kHz to 768 kHz: %.3g\n", worst);
}

TEST (FastMath, tangentStaysWithinTheRoundingOfItsArgumentUpToNyquist)
{
    // Over the whole range the filter admits. Near x = 0.5 the tangent turns a rounding of pi x
    // (half a unit in the last place) into a relative error of about eps x / (0.5 - x): no double
    // form does better than that there. Measured worst: 2.3 times this scale.
    double worstScaled = 0.0;
    for (double x = BiquadFilter::kMinimumNormalisedFrequency; x <= BiquadFilter::kMaximumNormalisedFrequency;
         x += x * 1.0e-5 + 1.0e-12)
    {
        const double scale = eps * (1.0 + x / (0.5 - x));
        worstScaled = std::max (worstScaled, relativeError (FastMath::tanPi (x), std::tan (pi * x)) / scale);
        // The form for an x already in range gives the very same quotient.
        const auto held = FastMath::tanPiQuotient (x), inRange = FastMath::tanPiQuotientInRange (x);
        ASSERT_TRUE (held.numerator == inRange.numerator && held.denominator == inRange.denominator) << x;
    }
    EXPECT_LE (worstScaled, 4.0);

    // The grid points of the table and their neighbours, where the split changes.
    for (int i = 0; i < FastMath::kTangentPoints; ++i)
        for (double x : { std::nextafter ((double) i / FastMath::kTangentSteps, 0.0), (double) i / FastMath::kTangentSteps,
                          std::nextafter ((double) i / FastMath::kTangentSteps, 1.0) })
        {
            if (x <= 0.0 || x >= 0.5)
                continue;
            EXPECT_LE (relativeError (FastMath::tanPi (x), std::tan (pi * x)), 4.0 * eps * (1.0 + x / (0.5 - x))) << x;
        }
}

TEST (FastMath, filterCoefficientsMatchTheDoubleFormForEveryCutoffAtEveryRate)
{
    // The voices' low-pass and high-pass, at the ends and the middle of their Q range.
    constexpr double kBound = 1.0e-11;
    BiquadFilter filter;
    double worst = 0.0;
    for (int type : { BiquadFilter::lowPass, BiquadFilter::highPass })
        for (double q : { BiquadFilter::kMinimumQ, 0.707, BiquadFilter::kMaximumQ })
        {
            filter.setType (type);
            filter.takeOverRequests();
            forEveryRateAndCutoff ([&] (double rate, double hz) {
                const double x = hz / rate;
                filter.setNormalisedFrequency (x);
                filter.setQ (q);
                const auto& c = filter.getCoefficients();

                const double K = std::tan (pi * x);
                const double norm = 1.0 / (1.0 + K / q + K * K);
                const double b0 = type == BiquadFilter::lowPass ? K * K * norm : norm;
                const double a1 = 2.0 * (K * K - 1.0) * norm;
                const double a2 = (1.0 - K / q + K * K) * norm;
                // a1 and a2 lie within -2 to 2 and 0 to 1: their error is measured against 1.
                worst = std::max ({ worst, relativeError (c.b0, b0), std::abs (c.a1 - a1), std::abs (c.a2 - a2) });
            }, kCoefficientCutoffStep);
        }
    EXPECT_LE (worst, kBound);
    std::printf ("filter coefficients, worst error: %.3g\n", worst);
}

TEST (FastMath, semitoneRatioGivesEveryFloatPitchTheSameOscillatorFrequency)
{
    // Every float pitch a voice can play (1 to 127, offset from note 81 at 440 Hz), one by one.
    // The ratio is within 5 units in the last place of std::exp2 (measured 3.8), and rounded to
    // the float the oscillators take, the frequency is the very same as before.
    double worst = 0.0;
    long differentFloats = 0;
    std::uint32_t bits;
    const float lowest = 1.0f;
    std::memcpy (&bits, &lowest, sizeof (bits));
    for (;; ++bits)
    {
        float pitch;
        std::memcpy (&pitch, &bits, sizeof (pitch));
        if (pitch > 127.0f)
            break;
        const double s = (double) pitch - 81.0;
        const double reference = std::exp2 (s / 12.0);
        const double ratio = FastMath::semitoneRatio (s);
        worst = std::max (worst, relativeError (ratio, reference));
        differentFloats += (float) (440.0 * ratio) != (float) (440.0 * reference) ? 1 : 0;
    }
    EXPECT_LE (worst, 5.0 * eps);
    EXPECT_EQ (differentFloats, 0);
    std::printf ("semitone ratio, worst relative error: %.3g (%.2f eps)\n", worst, worst / eps);
}

TEST (FastMath, pitchFrequencyGivesEveryFloatPitchTheSameOscillatorFrequency)
{
    // Every float pitch a voice can play, one by one, against the frequency the library's power
    // of two gives: the same float each time, and the double within a few units in its last place.
    double worst = 0.0;
    long differentFloats = 0;
    std::uint32_t bits;
    const float lowest = (float) FastMath::kLowestNote;
    std::memcpy (&bits, &lowest, sizeof (bits));
    for (;; ++bits)
    {
        float pitch;
        std::memcpy (&pitch, &bits, sizeof (pitch));
        if (pitch > (float) FastMath::kHighestNote)
            break;
        const double reference = 440.0 * std::exp2 (((double) pitch - 81.0) / 12.0);
        const double hz = FastMath::pitchFrequency (pitch);
        worst = std::max (worst, relativeError (hz, reference));
        differentFloats += (float) hz != (float) reference ? 1 : 0;
    }
    EXPECT_LE (worst, 5.0 * eps);
    EXPECT_EQ (differentFloats, 0);
    std::printf ("pitch frequency, worst relative error: %.3g (%.2f eps)\n", worst, worst / eps);

    // A NaN stays a NaN; the ends of the range are the notes' own frequencies.
    EXPECT_TRUE (std::isnan (FastMath::pitchFrequency (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ ((float) FastMath::pitchFrequency (1.0f), (float) (440.0 * std::exp2 (-80.0 / 12.0)));
    EXPECT_EQ ((float) FastMath::pitchFrequency (127.0f), (float) (440.0 * std::exp2 (46.0 / 12.0)));
}

TEST (FastMath, semitoneRatioCoversItsWholeTableAndHoldsItsEnds)
{
    // Far from 0 the reference itself loses digits: std::exp2 (s / 12) rounds s / 12 first, a
    // relative error up to |s| / 12 x eps / 2 x ln 2 of the result. The bound allows for it.
    double worst = 0.0; // error over its bound
    const auto check = [&worst] (double s) {
        const double bound = (5.0 + std::abs (s) / 12.0) * eps;
        worst = std::max (worst, relativeError (FastMath::semitoneRatio (s), std::exp2 (s / 12.0)) / bound);
    };
    for (double s = FastMath::kLowestSemitone; s < FastMath::kHighestSemitone; s += 0.0009765625 * 1.37)
        check (s);
    for (int n = FastMath::kLowestSemitone; n < FastMath::kHighestSemitone; ++n)
        for (double s : { std::nextafter ((double) n, -1000.0), (double) n, std::nextafter ((double) n, 1000.0) })
            if (s >= FastMath::kLowestSemitone && s < FastMath::kHighestSemitone)
                check (s);
    EXPECT_LE (worst, 1.0);

    // Outside the table the ratio stays finite and is held near its ends.
    EXPECT_NEAR (FastMath::semitoneRatio (-1.0e9) / std::exp2 (FastMath::kLowestSemitone / 12.0), 1.0, 1.0e-12);
    EXPECT_NEAR (FastMath::semitoneRatio (1.0e9) / std::exp2 (FastMath::kHighestSemitone / 12.0), 1.0, 1.0e-3);
}

TEST (FastMath, expMatchesTheLibraryOverTheCutoffScale)
{
    // Every float exponent of the LFO's cutoff scale, ln 20 to ln 20000, one by one: within 16
    // units in the last place of the double exponential (measured 11.3: the product v x 12 / ln 2
    // is rounded at up to 171 semitones), and the float cutoff the voice takes from it is the
    // library's float exponential's or its neighbour (about 1 in 1600 differ; the library's float
    // form is not rounded correctly in every case either).
    double worst = 0.0;
    long differentFloats = 0, count = 0;
    for (float v = 2.9957323f; v <= 9.903487f; v = std::nextafter (v, 100.0f), ++count)
    {
        const double fast = FastMath::exp ((double) v);
        worst = std::max (worst, relativeError (fast, std::exp ((double) v)));
        const float library = std::exp (v);
        differentFloats += (float) fast != library ? 1 : 0;
        EXPECT_LE (std::abs ((float) fast - library), std::nextafter (library, 1.0e9f) - library) << v;
    }
    EXPECT_LE (worst, 16.0 * eps);
    std::printf ("exp, worst relative error %.3g (%.2f eps); %ld of %ld floats differ in the last bit\n", worst,
                 worst / eps, differentFloats, count);
}

TEST (FastMath, expFollowerStaysWithinItsBoundOnEveryPathTheCutoffScaleAllows)
{
    // The follower against the double exponential, on the exponents the voice hands it (floats on
    // the cutoff scale, ln 20 to ln 20000): sines of every LFO rate at every host rate, walks that
    // step by exactly its largest step (the series' largest remainder) for many calls in a row,
    // and jumps and NaNs that make it start again. Bound 2e-14 relative; the float cutoff is then
    // the float of FastMath::exp or its neighbour.
    constexpr float kLow = 2.9957323f, kHigh = 9.903487f;
    constexpr double kBound = 2.0e-14;
    double worst = 0.0;
    long calls = 0;
    const auto check = [&] (FastMath::ExpFollower& f, float v) {
        const double got = f.next ((double) v);
        const double exact = std::exp ((double) v);
        worst = std::max (worst, relativeError (got, exact));
        const float reference = (float) FastMath::exp ((double) v);
        ASSERT_LE (std::abs ((float) got - reference), std::nextafter (reference, 1.0e9f) - reference) << v;
        ++calls;
    };

    for (double rate = kLowestRate;; rate = std::min (rate * 1.5, kHighestRate))
    {
        for (double lfoHz = 0.01; lfoHz <= 200.0; lfoHz *= 2.0)
        {
            FastMath::ExpFollower f;
            const double mid = 0.5 * (kLow + kHigh), half = 0.5 * (kHigh - kLow);
            const int samples = (int) std::min (40000.0, rate / lfoHz + 100.0);
            for (int i = 0; i < samples; ++i)
                check (f, (float) (mid + half * std::sin (2.0 * pi * lfoHz * i / rate)));
        }
        if (rate == kHighestRate)
            break;
    }

    struct Walk
    {
        double step;
        int calls;
    };
    for (const Walk w : { Walk { FastMath::ExpFollower::kLargestStep, 3000 }, Walk { -FastMath::ExpFollower::kLargestStep, 3000 },
                          Walk { 0.5 * FastMath::ExpFollower::kLargestStep, 5000 }, Walk { 1.0e-7, 5000 } })
    {
        FastMath::ExpFollower f;
        double v = w.step > 0.0 ? kLow : kHigh;
        for (int i = 0; i < w.calls; ++i, v += w.step)
            check (f, (float) std::clamp (v, (double) kLow, (double) kHigh));
    }

    // Jumps across the scale, a NaN in between, and a sine picked up again after them.
    FastMath::ExpFollower f;
    for (int i = 0; i < 2000; ++i)
        check (f, i % 7 == 0 ? (i % 2 == 0 ? kLow : kHigh) : (float) (6.0 + std::sin (0.001 * i)));
    EXPECT_TRUE (std::isnan (f.next (std::numeric_limits<double>::quiet_NaN())));
    for (int i = 0; i < 500; ++i)
        check (f, (float) (6.0 + std::sin (0.001 * i)));

    EXPECT_LE (worst, kBound);
    std::printf ("exp follower, worst relative error %.3g (%.1f eps) over %ld calls\n", worst, worst / eps, calls);
}
