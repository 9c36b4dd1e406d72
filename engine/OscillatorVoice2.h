#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace VantrelOrbel
{
/** One voice of the synthesiser. This first version sounds a plain square wave at the note's pitch
    with a short release, so that notes are audible end to end. */
class OscillatorVoice2 : public juce::SynthesiserVoice
{
public:
    /** Pitch reference: note 81 sounds at 440 Hz. */
    static constexpr int kReferenceNote = 81;
    static constexpr double kReferenceHz = 440.0;

    OscillatorVoice2() = default;

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    bool isGlideEnabled() const noexcept { return false; }
    void setGlideStartNote (int note) noexcept { glideStartNote = note; }
    int getGlideStartNote() const noexcept { return glideStartNote; }

private:
    static constexpr float kLevel = 0.25f;
    static constexpr double kReleaseSeconds = 0.05;

    double phase = 0.0, increment = 0.0;
    float level = 0.0f, releaseStep = 0.0f;
    bool releasing = false;
    int glideStartNote = 0;
};
} // namespace VantrelOrbel
