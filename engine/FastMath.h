#pragma once

#include <array>
#include <cmath>
#include <cstddef>

// Per-sample replacements for two library functions on the voices' hot paths, each exact to a few
// units in the last place of a double over the range its callers use (tests/engine/FastMathTest.cpp
// sweeps the ranges and asserts the bounds against the library functions):
//
// - tanPi: tan (pi x), the bilinear-transform prewarp of a filter's normalised cutoff. A filter
//   whose cutoff moves every sample needs one per sample.
// - semitoneRatio: 2^(s / 12), the frequency ratio of a pitch offset in semitones. A pitch that
//   moves every sample (LFO, glide, pitch envelope) needs one per sample and oscillator.
// - pitchFrequency: the frequency of a float pitch, the same computation for an oscillator's
//   pitch, exact once rounded to float.
//
// Each splits its argument into a part read from a small table and a remainder small enough for a
// short polynomial. The tables are built once at load time; the functions allocate nothing, take
// no lock and run on any thread.
class FastMath
{
public:
    // Table of tan (pi x) at x = i / kTangentSteps (kTangentPoints entries up to just below 0.5).
    static constexpr int kTangentSteps = 512;
    static constexpr int kTangentPoints = kTangentSteps / 2;

    // tan (pi x) for 0 <= x < 0.5. With x = a + b, a on the table's grid and 0 <= b < 1/512,
    // tan (pi b) comes from its Taylor series (pi b < 0.0062, so the first term left out, of
    // order (pi b)^9, is below 1e-19 of the result) and tan (pi a + pi b) from the addition
    // formula. A NaN or an x outside the range is held to the table: the caller clamps first.
    [[gnu::always_inline]] static double tanPi (double x) noexcept
    {
        const auto q = tanPiQuotient (x);
        return q.numerator / q.denominator;
    }

    // tan (pi x) as numerator / denominator (the denominator positive, at least 0 up to the pole),
    // for a caller that folds the division into one of its own: tan (a + b) = (tan a + tan b) /
    // (1 - tan a tan b).
    struct Quotient
    {
        double numerator, denominator;
    };
    [[gnu::always_inline]] static Quotient tanPiQuotient (double x) noexcept
    {
        const double scaled = x * kTangentSteps; // exact: a power of two
        int i = scaled >= 0.0 ? static_cast<int> (scaled) : 0;
        if (i > kTangentPoints - 1)
            i = kTangentPoints - 1;
        return tanPiQuotientAt (x, i);
    }

    // tanPiQuotient for an x the caller has already held within 0 <= x < 0.5 (a filter's clamped
    // normalised cutoff): the same value, without the two tests that hold the table index.
    [[gnu::always_inline]] static Quotient tanPiQuotientInRange (double x) noexcept
    {
        return tanPiQuotientAt (x, static_cast<int> (x * kTangentSteps));
    }

private:
    [[gnu::always_inline]] static Quotient tanPiQuotientAt (double x, int i) noexcept
    {
        const double b = x - static_cast<double> (i) / kTangentSteps; // exact: x is within a factor 2 of the grid point
        const double y = kPi * b;
        const double y2 = y * y;
        const double tb = y + y * y2 * (kTan3 + y2 * (kTan5 + y2 * kTan7));
        const double ta = tangentTable[static_cast<std::size_t> (i)];
        return { ta + tb, 1.0 - ta * tb };
    }

public:
    // Integer semitone offsets the ratio table holds, and the steps per semitone of the fine table.
    static constexpr int kLowestSemitone = -256;
    static constexpr int kHighestSemitone = 256;
    static constexpr int kFineSteps = 64;

    // 2^(s / 12) for -256 <= s < 256 semitones (ratios from 4e-7 to 2.6e6). With s = n + j / 64 + r (n whole, j 0 to 63,
    // 0 <= r < 1/64) the ratio is 2^(n/12) x 2^(j/768) from two tables times e^(r ln2 / 12) from
    // its Taylor series to the fourth power (r ln2 / 12 < 0.0009, so the first term left out is
    // below 5e-18 of the result). An s outside the range is held to the table's ends.
    [[gnu::always_inline]] static double semitoneRatio (double s) noexcept
    {
        if (s < kLowestSemitone) // a NaN passes and gives a NaN, as std::exp2 does
            s = kLowestSemitone;
        else if (s > kHighestSemitone)
            s = kHighestSemitone;
        const double scaled = (s - kLowestSemitone) * kFineSteps; // whole 64ths from the table's start
        unsigned m = scaled >= 0.0 ? static_cast<unsigned> (scaled) : 0u;
        if (m > kHighestScaledIndex)
            m = kHighestScaledIndex;
        // The remainder, 0 to 1/64 (off by a rounding of 1/64's last place at most).
        const double r = s - (static_cast<double> (m) / kFineSteps + kLowestSemitone);
        const double u = r * kLn2Over12;
        const double e = 1.0 + u * (1.0 + u * (0.5 + u * (kInverse6 + u * kInverse24)));
        return semitoneTable[m / kFineStepsUnsigned] * (fineTable[m % kFineStepsUnsigned] * e);
    }

    // e^v for |v| < 14.7 (the table's 256 semitones): semitoneRatio (v x 12 / ln 2); the rounding
    // of that product adds at most 1e-15 to the error. An LFO on cutoff takes one per sample, for
    // the cutoff's place on the exponential 20 Hz to 20 kHz scale (v from ln 20 to ln 20000).
    [[gnu::always_inline]] static double exp (double v) noexcept { return semitoneRatio (v * kSemitonesPerNeper); }

    // e^v for a v that moves by small steps from one call to the next (an LFO's place on the cutoff
    // scale, sample by sample): the last result times e^(v - last v) from its Taylor series to the
    // fifth power, with an exact FastMath::exp at least every kAnchorCalls calls and after every step
    // larger than kLargestStep (or a NaN). A step of at most 1/256 leaves out less than 5e-18 of the
    // factor; each call adds at most a few roundings of a double, so a result is within 2e-14 of
    // e^v in relative terms (tests/engine/FastMathTest.cpp), and rounded to a float it is the float
    // of FastMath::exp or its neighbour. The result depends on the calls before it: a caller that
    // must reproduce a sequence makes the same calls in the same order. Allocates nothing.
    class ExpFollower
    {
    public:
        static constexpr int kAnchorCalls = 64;
        static constexpr double kLargestStep = 1.0 / 256.0;

        [[gnu::always_inline]] double next (double v) noexcept
        {
            const double d = v - lastV;
            lastV = v;
            if (--callsLeft > 0 && std::abs (d) <= kLargestStep)
            {
                value *= 1.0 + d * (1.0 + d * (0.5 + d * (kInverse6 + d * (kInverse24 + d * kInverse120))));
                return value;
            }
            callsLeft = kAnchorCalls;
            value = FastMath::exp (v);
            return value;
        }

    private:
        double lastV = 0.0;
        double value = 1.0;
        int callsLeft = 0;
    };

    // The pitches a voice plays: notes 1 to 127, note 81 at 440 Hz.
    static constexpr int kLowestNote = 1;
    static constexpr int kHighestNote = 127;
    static constexpr double kReferenceNote = 81.0;
    static constexpr double kReferenceHz = 440.0;
    static constexpr int kPitchFineSteps = 256;

    // 440 x 2^((pitch - 81) / 12) in Hz for a float pitch from 1 to 127 (the caller holds it
    // there; a NaN gives a NaN), rounded to float the very frequency std::exp2 gives for every
    // float pitch in that range (tests/engine/FastMathTest.cpp checks each one). Cheaper than
    // semitoneRatio for a caller that has the float pitch: the whole 256ths of a semitone come
    // straight from the float (pitch x 256 is exact, and so is what remains below the 256th),
    // the frequency of the whole note and the ratio of the 256ths from two tables, and the rest,
    // below 1/256 of a semitone, from the Taylor series of e^u to the third power (u < 0.00023,
    // so the first term left out is below 1.1e-16 of the result).
    [[gnu::always_inline]] static double pitchFrequency (float pitch) noexcept
    {
        const float scaled = pitch * static_cast<float> (kPitchFineSteps);
        // The table index: a NaN reads the lowest note (and the result is a NaN all the same).
        float held = scaled > kLowestScaledPitch ? scaled : kLowestScaledPitch;
        held = held < kHighestScaledPitch ? held : kHighestScaledPitch;
        const auto m = static_cast<unsigned> (static_cast<int> (held));
        const double u = static_cast<double> (scaled - static_cast<float> (m)) * kLn2OverPitchSteps;
        const double e = 1.0 + u * (1.0 + u * (0.5 + u * kInverse6));
        return noteFrequencyTable[m / kPitchFineStepsUnsigned] * (pitchFineTable[m % kPitchFineStepsUnsigned] * e);
    }

private:
    static constexpr double kInverse120 = 1.0 / 120.0;
    static constexpr float kLowestScaledPitch = static_cast<float> (kLowestNote * kPitchFineSteps);
    static constexpr float kHighestScaledPitch = static_cast<float> (kHighestNote * kPitchFineSteps);
    static constexpr unsigned kPitchFineStepsUnsigned = kPitchFineSteps;
    static constexpr double kLn2OverPitchSteps = 0.69314718055994530942 / (12.0 * kPitchFineSteps);
    static constexpr double kSemitonesPerNeper = 12.0 / 0.69314718055994530942;
    static constexpr double kPi = 3.14159265358979323846;
    // Taylor coefficients of tan: 1/3, 2/15, 17/315.
    static constexpr double kTan3 = 1.0 / 3.0;
    static constexpr double kTan5 = 2.0 / 15.0;
    static constexpr double kTan7 = 17.0 / 315.0;

    static constexpr double kLn2Over12 = 0.69314718055994530942 / 12.0;
    static constexpr double kInverse6 = 1.0 / 6.0;
    static constexpr double kInverse24 = 1.0 / 24.0;
    static constexpr unsigned kFineStepsUnsigned = kFineSteps;
    static constexpr unsigned kHighestScaledIndex = (kHighestSemitone - kLowestSemitone) * kFineSteps - 1;

    static const std::array<double, kTangentPoints> tangentTable;
    static const std::array<double, kHighestSemitone - kLowestSemitone> semitoneTable;
    static const std::array<double, kFineSteps> fineTable;
    static const std::array<double, kHighestNote + 1> noteFrequencyTable;
    static const std::array<double, kPitchFineSteps> pitchFineTable;
};
