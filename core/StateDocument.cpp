#include "core/StateDocument.h"

#include "core/OrbelParameter.h"
#include "core/ZaplingAudioProcessor.h"
#include "engine/OscillatorVoice2.h"
#include "engine/WaveNumbering.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using VantrelOrbel::OscillatorVoice2;

//==============================================================================================
juce::String StateDocument::tagFor (const juce::String& processorName)
{
    return processorName.removeCharacters (" ") + kTagSuffix;
}

std::unique_ptr<juce::XmlElement> StateDocument::parse (const juce::String& text)
{
    // A complete document ends with its root element's "/>" or closing tag.
    if (! text.trimEnd().endsWithChar ('>'))
        return nullptr;
    return juce::XmlDocument (text).getDocumentElement();
}

juce::String StateDocument::chunkText (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= kChunkHeaderBytes || juce::ByteOrder::littleEndianInt (data) != kChunkMarker)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};
    return textFromBytes (static_cast<const char*> (data) + kChunkHeaderBytes,
                          (size_t) juce::jmin (sizeInBytes - kChunkHeaderBytes, length));
}

juce::String StateDocument::textFromBytes (const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);
    if (bytes == nullptr || size == 0 || size > (size_t) std::numeric_limits<int>::max())
        return {};

    // The text ends at the first zero byte, as the framework's reader has it.
    if (const auto* zero = std::memchr (bytes, 0, size))
        size = (size_t) (static_cast<const char*> (zero) - bytes);

    // Checked first: decoding bytes that are not UTF-8 may read past their end.
    if (size == 0 || ! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return {};

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        size -= 3;
    }
    return juce::String::fromUTF8 (bytes, (int) size);
}

juce::String StateDocument::attributeNameFor (const juce::String& parameterName)
{
    return parameterName.removeCharacters (" ");
}

juce::String StateDocument::laneAttribute (int lane, int step)
{
    return juce::String (kLaneAttributes[(size_t) lane]) + juce::String (step);
}

juce::String StateDocument::customWaveAttribute (int wave, int point)
{
    return juce::String (kCustomWavePrefix) + juce::String::charToString ((juce::juce_wchar) ('A' + wave))
           + juce::String (point);
}

double StateDocument::readDecimal (const juce::XmlElement& state, const juce::String& name,
                                   double defaultValue, double low, double high)
{
    if (! state.hasAttribute (name))
        return defaultValue;

    const double v = state.getStringAttribute (name).getDoubleValue();
    if (! std::isfinite (v))
        return defaultValue;
    return juce::jlimit (low, high, v);
}

int StateDocument::readInteger (const juce::XmlElement& state, const juce::String& name,
                                int defaultValue, int low, int high)
{
    // Read through a double so that a long run of digits cannot overflow an int.
    return (int) readDecimal (state, name, (double) defaultValue, (double) low, (double) high);
}

bool StateDocument::readSwitch (const juce::XmlElement& state, const juce::String& name, bool defaultValue)
{
    if (! state.hasAttribute (name))
        return defaultValue;

    const double v = state.getStringAttribute (name).getDoubleValue();
    if (! std::isfinite (v))
        return defaultValue;
    return (int) juce::jlimit (-1.0, 1.0, v) != 0; // read as an integer: 0.5 is off, as "0.5" was
}

int StateDocument::readController (const juce::XmlElement& state, const juce::String& name)
{
    // Wider than the range, so that 128 or -2 are seen as "no controller" instead of clamped.
    const int c = readInteger (state, name, kNoController, kControllerLowest - 1, kControllerHighest + 1);
    return (c >= kControllerLowest && c <= kControllerHighest) ? c : kNoController;
}

float StateDocument::cutoffPercentFor (double t) noexcept
{
    if (t < 1.0 && t != 0.0)
        t *= kPercentPerFraction;
    return (float) juce::jlimit (kPercentLowest, kPercentHighest, t);
}

float StateDocument::cutoffHzForPercent (float percent) noexcept
{
    return std::exp (percent / kPercentPerFraction * kCutoffLogSpan + kCutoffLogLow);
}

int StateDocument::engineWaveForStep (int displayWave) noexcept
{
    return VantrelOrbel::WaveNumbering::displayToEngineFromTable (displayWave);
}

float StateDocument::sampleRateStepValueFor (int shown) noexcept
{
    return (float) (shown - 1) * kSampleRateStepScale;
}

//==============================================================================================
// The processor's side: building and applying the document.
namespace
{
template <typename Function>
void forEachVoice (VantrelOrbel::mySynth2* synth, Function&& f)
{
    if (synth == nullptr)
        return;
    for (int i = 0; i < synth->getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<OscillatorVoice2*> (synth->getVoice (i)))
            f (*voice);
}

OscillatorVoice2* firstVoice (VantrelOrbel::mySynth2* synth)
{
    if (synth == nullptr || synth->getNumVoices() == 0)
        return nullptr;
    return dynamic_cast<OscillatorVoice2*> (synth->getVoice (0));
}

using SequencerLane = OscillatorVoice2::SequencerLane;
constexpr auto relaxed = std::memory_order_relaxed;

/** The voice's switch of each document lane; the sample-rate lane has none in the voice. */
constexpr std::array<int, StateDocument::kNumLanes> kVoiceLaneOf {
    (int) SequencerLane::pitch, (int) SequencerLane::volume, (int) SequencerLane::cutoff,
    (int) SequencerLane::resonance, (int) SequencerLane::waveform, -1, (int) SequencerLane::glide
};

/** The first voice's switches are what the document stores for these lanes; the processor's
    copies for the sample-rate and glide lanes. */
bool voiceLaneSwitch (const OscillatorVoice2& voice, int lane)
{
    switch (lane)
    {
        case ZaplingAudioProcessor::pitchLane:     return voice.pitchLaneOn.load (relaxed);
        case ZaplingAudioProcessor::volumeLane:    return voice.volumeLaneOn.load (relaxed);
        case ZaplingAudioProcessor::cutoffLane:    return voice.cutoffLaneOn.load (relaxed);
        case ZaplingAudioProcessor::resonanceLane: return voice.resonanceLaneOn.load (relaxed);
        case ZaplingAudioProcessor::waveformLane:  return voice.waveLaneOn.load (relaxed);
        default:                                   return false;
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> ZaplingAudioProcessor::createStateXml()
{
    auto state = std::make_unique<juce::XmlElement> (StateDocument::tagFor (getName()));
    const juce::ScopedLock sl (getCallbackLock());

    // 1. Parameters, by name without spaces, in index order.
    for (auto* parameter : parameters)
        if (parameter != nullptr)
            state->setAttribute (StateDocument::attributeNameFor (parameter->getName (StateDocument::kParameterNameLength)),
                                 (double) parameter->getValue());

    if (synth == nullptr)
        return state;

    // 2.-5. The sequencer, when the voices are ours.
    if (auto* voice = firstVoice (synth.get()))
    {
        for (int i = 0; i < kNumSteps; ++i)
        {
            const auto s = (size_t) i;
            state->setAttribute (StateDocument::laneAttribute (pitchLane, i), voice->pitchSteps[s].load (relaxed));
            state->setAttribute (StateDocument::laneAttribute (volumeLane, i), (double) voice->volumeSteps[s].load (relaxed));
            state->setAttribute (StateDocument::laneAttribute (cutoffLane, i), (double) cutoffSteps[s]);
            state->setAttribute (StateDocument::laneAttribute (resonanceLane, i), (double) voice->resonanceSteps[s].load (relaxed));
            state->setAttribute (StateDocument::laneAttribute (waveformLane, i), waveformSteps[s]);
            state->setAttribute (StateDocument::laneAttribute (sampleRateLane, i), sampleRateSteps[s]);
            state->setAttribute (StateDocument::laneAttribute (glideLane, i), (double) glideSteps[s]);
        }

        for (int lane = pitchLane; lane <= waveformLane; ++lane)
            state->setAttribute (StateDocument::kLaneSwitchAttributes[(size_t) lane], voiceLaneSwitch (*voice, lane) ? 1 : 0);
        for (int lane : { (int) sampleRateLane, (int) glideLane })
            state->setAttribute (StateDocument::kLaneSwitchAttributes[(size_t) lane], laneSwitches[(size_t) lane].load() ? 1 : 0);

        state->setAttribute (StateDocument::kArpStepsAttribute, arpSteps);
    }

    // 6.-10. Performance settings.
    state->setAttribute (StateDocument::kEnvelopeSwitchAttribute, envelopeTarget ? 1 : 0);
    state->setAttribute (StateDocument::kVelocityAttribute, velocityOn ? 1 : 0);
    state->setAttribute (StateDocument::kDynamicAttribute, velocityCurve);
    state->setAttribute (StateDocument::kLfoRangeAttribute, lfoRangeExtended ? 1 : 0);
    state->setAttribute (StateDocument::kPitchBendUpAttribute, pitchBendUp);
    state->setAttribute (StateDocument::kPitchBendDownAttribute, pitchBendDown);

    // 11. Custom waves, as last handed to the voices (a voice's own copy lags until the audio
    // thread has run a block).
    if (synth != nullptr)
    {
        const auto waves = getCustomWaves();
        for (int w = 0; w < OscillatorVoice2::kCustomWaveCount; ++w)
            for (int p = 0; p < OscillatorVoice2::kCustomWaveSteps; ++p)
                state->setAttribute (StateDocument::customWaveAttribute (w, p), (double) waves[(size_t) w][(size_t) p]);
    }

    return state;
}

void ZaplingAudioProcessor::applyStateXml (const juce::XmlElement* state, bool isPreset)
{
    using SD = StateDocument;

    // Tags compare exactly: XML is case-sensitive.
    if (state == nullptr || state->getTagName() != SD::tagFor (getName()))
        return;

    const juce::ScopedLock sl (getCallbackLock());
    const auto& doc = *state;

    delay.clearFeedbackLoop();

    // The LFO range first: the rate that LFORate sets depends on it.
    lfoRangeExtended = SD::readSwitch (doc, SD::kLfoRangeAttribute, false);

    // Parameters. A preset leaves Bypass and the locked parameters alone.
    for (auto* parameter : parameters)
    {
        if (parameter == nullptr)
            continue;

        const auto name = parameter->getName (StateDocument::kParameterNameLength);
        const auto attribute = SD::attributeNameFor (name);
        if (isPreset && (attribute == SD::kBypassAttribute || lockedParameters.contains (name)))
            continue;

        const double v = SD::readDecimal (doc, attribute, (double) parameter->getDefaultValue(), 0.0, 1.0);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost ((float) v);
        parameter->endChangeGesture();
    }

    // Sequencer lanes, step by step.
    for (int i = 0; i < kNumSteps; ++i)
    {
        const auto s = (size_t) i;

        const int pitch = SD::readInteger (doc, SD::laneAttribute (pitchLane, i), 0, SD::kPitchStepLowest, SD::kPitchStepHighest);
        forEachVoice (synth.get(), [&] (OscillatorVoice2& v) { v.pitchSteps[s].store (pitch, relaxed); });
        pitchSteps[s] = pitch;

        const auto volume = (float) SD::readDecimal (doc, SD::laneAttribute (volumeLane, i), SD::kVolumeStepDefault,
                                                     SD::kFractionLowest, SD::kFractionHighest);
        forEachVoice (synth.get(), [&] (OscillatorVoice2& v) { v.volumeSteps[s].store (volume, relaxed); });
        volumeSteps[s] = SD::kPercentPerFraction * volume;

        // Unclamped here: the fraction rule comes before the clamp.
        const float cutoff = SD::cutoffPercentFor (SD::readDecimal (doc, SD::laneAttribute (cutoffLane, i), SD::kCutoffStepDefault,
                                                                    std::numeric_limits<double>::lowest(),
                                                                    std::numeric_limits<double>::max()));
        const float cutoffHz = SD::cutoffHzForPercent (cutoff);
        forEachVoice (synth.get(), [&] (OscillatorVoice2& v) { v.cutoffSteps[s].store (cutoffHz, relaxed); });
        cutoffSteps[s] = cutoff;

        const auto resonance = (float) SD::readDecimal (doc, SD::laneAttribute (resonanceLane, i), 0.0,
                                                        SD::kFractionLowest, SD::kFractionHighest);
        forEachVoice (synth.get(), [&] (OscillatorVoice2& v) { v.resonanceSteps[s].store (resonance, relaxed); });
        resonanceSteps[s] = SD::kPercentPerFraction * resonance;

        // A number outside the wave list plays wave 0 and is kept as 0, so that no reader of the
        // lane meets a wave that does not exist.
        int wave = SD::readInteger (doc, SD::laneAttribute (waveformLane, i), 0, SD::kWaveLowest - 1, SD::kWaveHighest + 1);
        if (wave < SD::kWaveLowest || wave > SD::kWaveHighest)
            wave = 0;
        const int engineWave = SD::engineWaveForStep (wave);
        forEachVoice (synth.get(), [&] (OscillatorVoice2& v) { v.waveSteps[s].store (engineWave, relaxed); });
        waveformSteps[s] = wave;

        const int hold = SD::readInteger (doc, SD::laneAttribute (sampleRateLane, i), 0,
                                          SD::kSampleRateStepLowest, SD::kSampleRateStepHighest);
        sampleRateSteps[s] = hold;
        sampleRateStepValues[s] = SD::sampleRateStepValueFor (hold);

        const int glide = SD::readInteger (doc, SD::laneAttribute (glideLane, i), 0,
                                           (int) SD::kPercentLowest, (int) SD::kPercentHighest);
        forEachVoice (synth.get(), [&] (OscillatorVoice2& v) { v.glideSteps[s].store ((float) glide / SD::kPercentPerFraction, relaxed); });
        glideSteps[s] = (float) glide;
    }

    // Lane switches; switching a lane off returns every voice to its base value for that lane.
    for (int lane = 0; lane < SD::kNumLanes; ++lane)
    {
        const bool on = SD::readSwitch (doc, SD::kLaneSwitchAttributes[(size_t) lane], false);
        if (const int voiceLane = kVoiceLaneOf[(size_t) lane]; voiceLane >= 0)
            forEachVoice (synth.get(), [&] (OscillatorVoice2& v) { v.setLaneOn ((SequencerLane) voiceLane, on); });
        else if (! on && parameters[OrbelParameter::SampleRate] != nullptr)
            bitCrusher.setDownsample (parameters[OrbelParameter::SampleRate]->getValue());
        laneSwitches[(size_t) lane] = on;
    }

    arpSteps = SD::readInteger (doc, SD::kArpStepsAttribute, SD::kArpStepsDefault, SD::kArpStepsLowest, SD::kArpStepsHighest);
    forEachVoice (synth.get(), [&] (OscillatorVoice2& v) { v.stepCount.store (arpSteps, relaxed); });

    envelopeTarget = SD::readSwitch (doc, SD::kEnvelopeSwitchAttribute, false);

    velocityOn = SD::readSwitch (doc, SD::kVelocityAttribute, true);
    forEachVoice (synth.get(), [&] (OscillatorVoice2& v) { v.setVelocitySensitive (velocityOn); });

    velocityCurve = SD::readInteger (doc, SD::kDynamicAttribute, 0, SD::kVelocityCurveLowest, SD::kVelocityCurveHighest);
    forEachVoice (synth.get(), [&] (OscillatorVoice2& v) { v.velocityCurve.store (velocityCurve, relaxed); });

    pitchBendUp = SD::readInteger (doc, SD::kPitchBendUpAttribute, SD::kPitchBendDefault, SD::kPitchBendLowest, SD::kPitchBendHighest);
    pitchBendDown = SD::readInteger (doc, SD::kPitchBendDownAttribute, SD::kPitchBendDefault, SD::kPitchBendLowest, SD::kPitchBendHighest);
    forEachVoice (synth.get(), [&] (OscillatorVoice2& v)
    {
        v.bendUpRange.store (pitchBendUp, relaxed);
        v.bendDownRange.store (pitchBendDown, relaxed);
    });

    // Custom waves: always from a host chunk or the clipboard; from a preset only by setting.
    // The whole table is handed over, so that it also replaces any table the editor handed over
    // and the audio thread has not taken yet; the callback lock keeps blocks from rendering
    // meanwhile, so the voices take it at once as well.
    if (! isPreset || updateCustomWaves)
    {
        VantrelOrbel::CustomWaveTable waves {};
        for (int w = 0; w < OscillatorVoice2::kCustomWaveCount; ++w)
            for (int p = 0; p < OscillatorVoice2::kCustomWaveSteps; ++p)
                waves[(size_t) w][(size_t) p] = (float) SD::readDecimal (doc, SD::customWaveAttribute (w, p), 0.0,
                                                                        SD::kCustomWaveLowest, SD::kCustomWaveHighest);
        setCustomWaves (waves);
        forEachVoice (synth.get(), [&] (OscillatorVoice2& v) { v.setCustomWaves (waves); });
    }
}

//==============================================================================================
void ZaplingAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock sl (getCallbackLock());

    auto state = createStateXml();
    state->setAttribute (StateDocument::kPresetAttribute, presetPath);
    state->setAttribute (StateDocument::kParameterLockAttribute, lockText);
    state->setAttribute (StateDocument::kRandomLockAttribute, randomLockText);

    // The controller of each parameter, by its position in the processor's parameter list.
    const auto bindings = midiLearnMap.getBindings();
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i] != nullptr)
            state->setAttribute (StateDocument::attributeNameFor (parameters[i]->getName (StateDocument::kParameterNameLength)) + StateDocument::kMidiLearnSuffix,
                                 i < bindings.size() ? bindings[i] : StateDocument::kNoController);

    copyXmlToBinary (*state, destData);
}

void ZaplingAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Parsed before the lock is taken: a large chunk must not hold up the audio thread. The
    // framework's binary form, read as getXmlFromBinary reads it, but a document cut short is
    // refused rather than applied in part.
    const auto state = StateDocument::parse (StateDocument::chunkText (data, sizeInBytes));

    // A chunk that is not ours changes nothing at all: not the locks, not the preset path, not
    // the MIDI-learn bindings.
    if (state == nullptr || state->getTagName() != StateDocument::tagFor (getName()))
        return;

    {
        const juce::ScopedLock sl (getCallbackLock());

        lockText = state->getStringAttribute (StateDocument::kParameterLockAttribute);
        lockedParameters.clear();
        if (lockText.isNotEmpty())
            lockedParameters.addTokens (lockText, kLockTextSeparator, "");

        // Kept for display; getUsablePresetFile decides whether it may be used as a file.
        presetPath = state->getStringAttribute (StateDocument::kPresetAttribute);

        applyStateXml (state.get(), false);
    }

    // The project's MIDI-learn bindings replace the user's, and the MIDI-learn file is written
    // once; outside the callback lock, as the file write must not hold up the audio thread.
    std::vector<int> controllers;
    for (auto* parameter : parameters)
        controllers.push_back (parameter != nullptr ? StateDocument::readController (*state, StateDocument::attributeNameFor (parameter->getName (StateDocument::kParameterNameLength))
                                                                                              + StateDocument::kMidiLearnSuffix)
                                                    : StateDocument::kNoController);
    midiLearnMap.setBindingsFromChunk (controllers);
}
