#pragma once

#include "core/ZaplingAudioProcessor.h"

#include <complex>
#include <vector>

namespace zapling::test
{
/** Renders `samples` samples in whole blocks of `block` through the processor's block road and
    returns the left channel; a note-on of `note` (velocity 127) starts the first block when given. */
inline std::vector<float> renderLeft (ZaplingAudioProcessor& processor, int samples, int block, int note = -1)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, block);
    for (int done = 0; done < samples; done += block)
    {
        juce::MidiBuffer midi;
        if (done == 0 && note >= 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
        buffer.clear();
        processor.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    return out;
}

/** Magnitude of the component at `hz` over out[from, from + length), at `rate`. */
inline double magnitudeAt (const std::vector<float>& out, int from, int length, double hz, double rate)
{
    std::complex<double> sum;
    for (int n = 0; n < length; ++n)
        sum += (double) out[(size_t) (from + n)] * std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * n / rate);
    return std::abs (sum) / length;
}
} // namespace zapling::test
