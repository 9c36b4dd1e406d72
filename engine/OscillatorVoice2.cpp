#include "engine/OscillatorVoice2.h"

#include "engine/OscillatorSound2.h"

#include <cmath>

namespace VantrelOrbel
{
bool OscillatorVoice2::canPlaySound (juce::SynthesiserSound* s)
{
    return dynamic_cast<OscillatorSound2*> (s) != nullptr;
}

void OscillatorVoice2::startNote (int note, float velocity, juce::SynthesiserSound*, int)
{
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    const double hz = kReferenceHz * std::pow (2.0, (juce::jlimit (1, 127, note) - kReferenceNote) / 12.0);
    increment = hz / rate;
    level = kLevel * juce::jmax (0.1f, velocity);
    releasing = false;
}

void OscillatorVoice2::stopNote (float, bool allowTailOff)
{
    if (! allowTailOff)
    {
        level = 0.0f;
        clearCurrentNote();
        return;
    }

    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    releaseStep = level / (float) juce::jmax (1.0, kReleaseSeconds * rate);
    releasing = true;
}

// Audio thread.
void OscillatorVoice2::renderNextBlock (juce::AudioBuffer<float>& out, int start, int num)
{
    if (! isVoiceActive())
        return;

    for (int i = 0; i < num; ++i)
    {
        const float s = (phase < 0.5 ? 1.0f : -1.0f) * level;
        phase += increment;
        phase -= std::floor (phase);

        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.addSample (ch, start + i, s);

        if (releasing)
        {
            level -= releaseStep;
            if (level <= 0.0f)
            {
                level = 0.0f;
                releasing = false;
                clearCurrentNote();
                return;
            }
        }
    }
}
} // namespace VantrelOrbel
