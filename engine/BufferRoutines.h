#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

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
} // namespace VantrelDSP
