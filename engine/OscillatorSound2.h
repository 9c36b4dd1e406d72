#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace VantrelOrbel
{
/** The synthesiser's one sound: it applies to the notes in its set, on every channel. */
class OscillatorSound2 : public juce::SynthesiserSound
{
public:
    OscillatorSound2() = default;
    explicit OscillatorSound2 (const juce::BigInteger& notes) : noteSet (notes) {}

    bool appliesToNote (int midiNoteNumber) override { return midiNoteNumber >= 0 && noteSet[midiNoteNumber]; }
    bool appliesToChannel (int) override { return true; }

    juce::BigInteger noteSet;
};
} // namespace VantrelOrbel
