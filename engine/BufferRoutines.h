#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace VantrelDSP
{
/** Copies the first n samples of source's channel 0 into destination's channel 0 (n is limited to
    what both buffers hold). Audio thread: no allocation. */
inline void copyFirstChannel (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, int n)
{
    if (destination.getNumChannels() < 1 || source.getNumChannels() < 1)
        return;

    n = juce::jmin (n, destination.getNumSamples(), source.getNumSamples());
    if (n > 0)
        destination.copyFrom (0, 0, source, 0, 0, n);
}

/** True when every one of the n samples is +0.0 (all bits clear): silence that any linear stage
    at rest passes on unchanged. Audio thread: no allocation. */
inline bool isBitwiseSilent (const float* data, int n) noexcept
{
    std::uint32_t bits = 0;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t b;
        std::memcpy (&b, data + i, sizeof (b));
        bits |= b;
    }
    return bits == 0;
}

/** Holds each of the n samples to -ceiling..ceiling and turns a non-finite one into 0; returns
    true when one was non-finite. Audio thread: no allocation. */
inline bool holdToCeiling (float* data, int n, float ceiling) noexcept
{
    bool nonFinite = false;
    for (int i = 0; i < n; ++i)
    {
        if (! std::isfinite (data[i]))
        {
            data[i] = 0.0f;
            nonFinite = true;
        }
        else
        {
            data[i] = juce::jlimit (-ceiling, ceiling, data[i]);
        }
    }
    return nonFinite;
}
} // namespace VantrelDSP
