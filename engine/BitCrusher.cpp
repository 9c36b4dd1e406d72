#include "engine/BitCrusher.h"

#include "engine/BufferRoutines.h"

#include <cmath>

namespace
{
// Doubles from 2^52 up are whole numbers already.
constexpr double kWholeFromHere = 4503599627370496.0;

// std::round (halves away from zero) without the library call, which the baseline x86-64 target
// cannot inline: the crusher rounds once per held segment and channel. Exact: below 2^52 the
// truncation through a 64-bit integer is exact and so is v - t (|v - t| < 1). Only the sign of a
// zero result may differ (+0 for std::round's -0), which q / levels - 1 does not see.
inline double roundHalfAwayFromZero (double v) noexcept
{
    if (! (std::abs (v) < kWholeFromHere))
        return v; // whole already, infinite or NaN
    const auto t = static_cast<double> (static_cast<long long> (v));
    const double f = v - t;
    return f >= 0.5 ? t + 1.0 : (f <= -0.5 ? t - 1.0 : t);
}
} // namespace

BitCrusher::BitCrusher() = default;

void BitCrusher::prepare (double newSampleRate)
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    spareLfo.prepare (sampleRate);
    holdLfo.prepare (sampleRate);
}

void BitCrusher::setBits (int n)
{
    bits.store (juce::jlimit (kMinBits, kMaxBits, n), std::memory_order_relaxed);
}

void BitCrusher::setDownsample (float x)
{
    // Limited before the whole part is taken, so that NaN also gives 1.
    const float f = kDownsampleSpan * x + 1.0f;
    const float limited = f >= static_cast<float> (kMinHold) ? juce::jmin (f, static_cast<float> (kMaxHold))
                                                              : static_cast<float> (kMinHold);
    holdFactor.store (static_cast<float> (static_cast<int> (limited)), std::memory_order_relaxed);
}

void BitCrusher::setHoldFactor (int n)
{
    holdFactor.store (static_cast<float> (juce::jlimit (kMinHold, kMaxHold, n)), std::memory_order_relaxed);
}

void BitCrusher::setParameter (int index, float value)
{
    if (index == 0)
    {
        setBits (static_cast<int> (kParameterBitsSpan * value));
    }
    else if (index == 1)
    {
        const auto samples = static_cast<float> (static_cast<double> (value) * sampleRate);
        holdFactor.store (samples >= 1.0f ? samples : 1.0f, std::memory_order_relaxed);
    }
}

void BitCrusher::setLfoWave (int type)
{
    lfoWave.store (type, std::memory_order_relaxed);
}

void BitCrusher::setLfoRate (float hz)
{
    lfoRate.store (hz, std::memory_order_relaxed);
    holdLfo.setRate (hz);
}

void BitCrusher::setLfoSyncedRate (double tempo, float factor)
{
    holdLfo.setSyncedRate (false, tempo, factor);
}

void BitCrusher::restartLfo (int)
{
    holdLfo.restart (0);
}

void BitCrusher::setLfoAmount (float amount)
{
    lfoAmount.store (amount, std::memory_order_relaxed);
}

void BitCrusher::setLfoMode (int mode)
{
    lfoMode.store (mode, std::memory_order_relaxed);
}

void BitCrusher::setSpareLfoRate (float hz)
{
    spareLfo.setRate (hz);
}

int BitCrusher::holdLengthForNextSegment (int wholeHoldFactor, float amount, int wave, int mode)
{
    if (amount == 0.0f)
        return wholeHoldFactor;

    const float o = holdLfo.getNextValue (wave);

    int m;
    switch (mode)
    {
        case 0:  m = static_cast<int> ((o + 1.0f) / 2.0f * amount * kLfoHoldSpan + 1.0f); break;
        case 1:  m = static_cast<int> (-(o + 1.0f) / 2.0f * amount * kLfoHoldSpan + 1.0f); break;
        case 2:  m = static_cast<int> (o * amount * kLfoHoldSpan + 1.0f); break;
        default: m = 1; break;
    }

    // Whole part of m + hold factor; m is whole, so that is m + the factor's whole part.
    return juce::jlimit (kMinHold, kMaxHold, m + wholeHoldFactor);
}

void BitCrusher::process (juce::AudioBuffer<float>& buffer, int numSamples)
{
    // Audio thread: no allocation, no lock.
    const double levels = std::floor (std::pow (2.0, bitsInForce) - 1.0);
    bitsInForce = bits.load (std::memory_order_relaxed);

    // A factor set through setParameter (1, ...) is only bounded below.
    const int h = static_cast<int> (juce::jlimit (1.0f, kLargestHold, holdFactor.load (std::memory_order_relaxed)));
    const float amount = lfoAmount.load (std::memory_order_relaxed);
    const int wave = lfoWave.load (std::memory_order_relaxed);
    const int mode = lfoMode.load (std::memory_order_relaxed);

    const int n = juce::jmin (numSamples, buffer.getNumSamples());
    const int channels = juce::jmin (2, buffer.getNumChannels());
    if (n <= 0 || channels <= 0)
        return;

    float* data[2] = { buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr };

    // Silence (every bit clear) reduces to silence at every bit depth (below), and without the
    // LFO the segments move no state: the block is left as it is, bit for bit what the loop
    // would write. With the LFO on, its ticks per segment must run.
    if (amount == 0.0f && VantrelDSP::isBitwiseSilent (data[0], n)
        && (data[1] == nullptr || VantrelDSP::isBitwiseSilent (data[1], n)))
        return;

    buffer.setNotClear();

    int i = 0;
    while (i < n)
    {
        float reduced[2] = { 0.0f, 0.0f };
        for (int c = 0; c < channels; ++c)
        {
            // A grid of 1 / levels from -1 (levels = 2^n - 1): zero is one of its levels, so
            // silence stays silent at every bit depth. std::round rounds halves away from zero.
            const double q = roundHalfAwayFromZero ((static_cast<double> (data[c][i]) + 1.0) * levels);
            reduced[c] = static_cast<float> (q) / static_cast<float> (levels) - 1.0f;
        }

        const int hold = holdLengthForNextSegment (h, amount, wave, mode);
        const int end = hold < n - i ? i + hold : n;

        for (int c = 0; c < channels; ++c)
            for (int k = i; k < end; ++k)
                data[c][k] = reduced[c];

        i = end;
    }
}
