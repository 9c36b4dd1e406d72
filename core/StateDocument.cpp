#include "core/StateDocument.h"

#include "core/DocumentReader.h"
#include "core/DocumentWriter.h"
#include "core/NumberText.h"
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
    return DocumentReader::parse (text).document;
}

std::unique_ptr<juce::XmlElement> StateDocument::parseChunk (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= kChunkHeaderBytes || juce::ByteOrder::littleEndianInt (data) != kChunkMarker)
        return {};

    // The length field counts the text and its terminating zero; a chunk cut short is refused by
    // the reader, as its root element does not end.
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};
    return DocumentReader::parse (static_cast<const char*> (data) + kChunkHeaderBytes,
                                  (size_t) juce::jmin (sizeInBytes - kChunkHeaderBytes, length)).document;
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
    // The checked reader: an overflowing, non-finite or malformed number gives the default.
    return juce::jlimit (low, high, NumberText::decimalAttribute (state, name, defaultValue));
}

int StateDocument::readInteger (const juce::XmlElement& state, const juce::String& name,
                                int defaultValue, int low, int high)
{
    // Clamped as a double first, so that a long run of digits cannot overflow an int.
    return (int) readDecimal (state, name, (double) defaultValue, (double) low, (double) high);
}

bool StateDocument::readSwitch (const juce::XmlElement& state, const juce::String& name, bool defaultValue)
{
    if (! state.hasAttribute (name))
        return defaultValue;

    const auto v = NumberText::readDecimal (state.getStringAttribute (name));
    if (! v.has_value())
        return defaultValue;
    return (int) juce::jlimit (-1.0, 1.0, *v) != 0; // read as an integer: 0.5 is off, as "0.5" was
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

double StateDocument::cutoffAttributeFor (float percent) noexcept
{
    // Below 1 % the reader takes a value for a fraction: such a percent is written as one.
    const double t = percent;
    return (t < 1.0 && t != 0.0) ? t / kPercentPerFraction : t;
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
StateDocument::Values StateDocument::read (const juce::XmlElement& doc, const ParameterAttributes& names,
                                           const std::array<float, kNumParameters>& parameterDefaults)
{
    Values v;
    v.lfoRangeExtended = readSwitch (doc, kLfoRangeAttribute, false);

    for (size_t i = 0; i < names.size(); ++i)
    {
        v.parameters[i] = (float) readDecimal (doc, names[i], (double) parameterDefaults[i], 0.0, 1.0);
        v.applyParameter[i] = names[i].isNotEmpty();
    }

    for (int i = 0; i < kNumSteps; ++i)
    {
        const auto s = (size_t) i;
        v.pitchSteps[s] = readInteger (doc, laneAttribute (0, i), 0, kPitchStepLowest, kPitchStepHighest);
        v.volumeSteps[s] = (float) readDecimal (doc, laneAttribute (1, i), kVolumeStepDefault, kFractionLowest, kFractionHighest);
        // Unclamped here: the fraction rule comes before the clamp.
        v.cutoffPercent[s] = cutoffPercentFor (readDecimal (doc, laneAttribute (2, i), kCutoffStepDefault,
                                                            std::numeric_limits<double>::lowest(),
                                                            std::numeric_limits<double>::max()));
        v.resonanceSteps[s] = (float) readDecimal (doc, laneAttribute (3, i), 0.0, kFractionLowest, kFractionHighest);

        // A number outside the wave list plays wave 0 and is kept as 0, so that no reader of the
        // lane meets a wave that does not exist.
        const int wave = readInteger (doc, laneAttribute (4, i), 0, kWaveLowest - 1, kWaveHighest + 1);
        v.waveSteps[s] = (wave < kWaveLowest || wave > kWaveHighest) ? 0 : wave;

        v.sampleRateSteps[s] = readInteger (doc, laneAttribute (5, i), 0, kSampleRateStepLowest, kSampleRateStepHighest);
        v.glideSteps[s] = (float) readInteger (doc, laneAttribute (6, i), 0, (int) kPercentLowest, (int) kPercentHighest);
    }

    for (size_t lane = 0; lane < kLaneSwitchAttributes.size(); ++lane)
        v.laneSwitches[lane] = readSwitch (doc, kLaneSwitchAttributes[lane], false);

    v.arpSteps = readInteger (doc, kArpStepsAttribute, kArpStepsDefault, kArpStepsLowest, kArpStepsHighest);
    v.envelopeTarget = readSwitch (doc, kEnvelopeSwitchAttribute, false);
    v.velocityOn = readSwitch (doc, kVelocityAttribute, true);
    v.velocityCurve = readInteger (doc, kDynamicAttribute, 0, kVelocityCurveLowest, kVelocityCurveHighest);
    v.pitchBendUp = readInteger (doc, kPitchBendUpAttribute, kPitchBendDefault, kPitchBendLowest, kPitchBendHighest);
    v.pitchBendDown = readInteger (doc, kPitchBendDownAttribute, kPitchBendDefault, kPitchBendLowest, kPitchBendHighest);

    for (int w = 0; w < kNumCustomWaves; ++w)
        for (int p = 0; p < kCustomWavePoints; ++p)
            v.customWaves[(size_t) (w * kCustomWavePoints + p)]
                = (float) readDecimal (doc, customWaveAttribute (w, p), 0.0, kCustomWaveLowest, kCustomWaveHighest);

    return v;
}

std::unique_ptr<juce::XmlElement> StateDocument::write (const Values& v, const juce::String& tag,
                                                         const ParameterAttributes& names)
{
    auto state = std::make_unique<juce::XmlElement> (tag);

    // 1. Parameters, by name without spaces, in index order.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            state->setAttribute (names[i], (double) v.parameters[i]);

    // 2.-5. The sequencer.
    if (v.hasSequencer)
    {
        for (int i = 0; i < kNumSteps; ++i)
        {
            const auto s = (size_t) i;
            state->setAttribute (laneAttribute (0, i), v.pitchSteps[s]);
            state->setAttribute (laneAttribute (1, i), (double) v.volumeSteps[s]);
            state->setAttribute (laneAttribute (2, i), cutoffAttributeFor (v.cutoffPercent[s]));
            state->setAttribute (laneAttribute (3, i), (double) v.resonanceSteps[s]);
            state->setAttribute (laneAttribute (4, i), v.waveSteps[s]);
            state->setAttribute (laneAttribute (5, i), v.sampleRateSteps[s]);
            state->setAttribute (laneAttribute (6, i), (double) v.glideSteps[s]);
        }

        for (size_t lane = 0; lane < kLaneSwitchAttributes.size(); ++lane)
            state->setAttribute (kLaneSwitchAttributes[lane], v.laneSwitches[lane] ? 1 : 0);

        state->setAttribute (kArpStepsAttribute, v.arpSteps);
    }

    // 6.-10. Performance settings.
    state->setAttribute (kEnvelopeSwitchAttribute, v.envelopeTarget ? 1 : 0);
    state->setAttribute (kVelocityAttribute, v.velocityOn ? 1 : 0);
    state->setAttribute (kDynamicAttribute, v.velocityCurve);
    state->setAttribute (kLfoRangeAttribute, v.lfoRangeExtended ? 1 : 0);
    state->setAttribute (kPitchBendUpAttribute, v.pitchBendUp);
    state->setAttribute (kPitchBendDownAttribute, v.pitchBendDown);

    // 11. Custom waves.
    if (v.hasSequencer)
        for (int w = 0; w < kNumCustomWaves; ++w)
            for (int p = 0; p < kCustomWavePoints; ++p)
                state->setAttribute (customWaveAttribute (w, p), (double) v.customWaves[(size_t) (w * kCustomWavePoints + p)]);

    return state;
}

//==============================================================================================
// The processor's side. The document is parsed, converted and checked on the caller's thread;
// the callback lock is held only while the values are copied in or out, which takes no
// allocation, no text, no file and no thread start or stop. So the state still never overlaps a
// block, and a block never waits for more than that copy.
namespace
{
using SequencerLane = OscillatorVoice2::SequencerLane;
constexpr auto relaxed = std::memory_order_relaxed;

static_assert (StateDocument::kNumParameters == ZaplingAudioProcessor::kNumParameters);
static_assert (StateDocument::kNumSteps == ZaplingAudioProcessor::kNumSteps);
static_assert (StateDocument::kNumLanes == ZaplingAudioProcessor::kNumLanes);
static_assert (StateDocument::kNumCustomWaves == OscillatorVoice2::kCustomWaveCount);
static_assert (StateDocument::kCustomWavePoints == OscillatorVoice2::kCustomWaveSteps);

/** The voice's switch of each document lane; the sample-rate lane has none in the voice. */
constexpr std::array<int, StateDocument::kNumLanes> kVoiceLaneOf {
    (int) SequencerLane::pitch, (int) SequencerLane::volume, (int) SequencerLane::cutoff,
    (int) SequencerLane::resonance, (int) SequencerLane::waveform, -1, (int) SequencerLane::glide
};

/** Every voice that is ours, without the synthesiser's lock (the caller holds the callback lock,
    and the voice list never changes after construction). */
template <typename Function>
void forEachVoice (VantrelOrbel::mySynth2* synth, Function&& f)
{
    if (synth == nullptr)
        return;
    for (int i = 0; i < synth->getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<OscillatorVoice2*> (synth->getVoiceUnlocked (i)))
            f (*voice);
}

OscillatorVoice2* firstVoice (VantrelOrbel::mySynth2* synth)
{
    if (synth == nullptr || synth->getNumVoices() == 0)
        return nullptr;
    return dynamic_cast<OscillatorVoice2*> (synth->getVoiceUnlocked (0));
}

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

StateDocument::ParameterAttributes ZaplingAudioProcessor::stateParameterAttributes() const
{
    StateDocument::ParameterAttributes names;
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i] != nullptr)
            names[i] = StateDocument::attributeNameFor (parameters[i]->getName (StateDocument::kParameterNameLength));
    return names;
}

// Callback lock held by the caller: copies only.
void ZaplingAudioProcessor::captureState (StateDocument::Values& v)
{
    for (size_t i = 0; i < parameters.size(); ++i)
        v.parameters[i] = parameters[i] != nullptr ? parameters[i]->getValue() : 0.0f;

    auto* voice = firstVoice (synth.get());
    v.hasSequencer = voice != nullptr;
    if (voice != nullptr)
    {
        for (size_t s = 0; s < (size_t) kNumSteps; ++s)
        {
            v.pitchSteps[s] = voice->pitchSteps[s].load (relaxed);
            v.volumeSteps[s] = voice->volumeSteps[s].load (relaxed);
            v.cutoffPercent[s] = cutoffSteps[s];
            v.resonanceSteps[s] = voice->resonanceSteps[s].load (relaxed);
            v.waveSteps[s] = waveformSteps[s];
            v.sampleRateSteps[s] = sampleRateSteps[s];
            v.glideSteps[s] = glideSteps[s];
        }

        for (int lane = pitchLane; lane <= waveformLane; ++lane)
            v.laneSwitches[(size_t) lane] = voiceLaneSwitch (*voice, lane);
        for (int lane : { (int) sampleRateLane, (int) glideLane })
            v.laneSwitches[(size_t) lane] = laneSwitches[(size_t) lane].load();

        v.arpSteps = arpSteps;

        // As last handed to the voices: a voice's own copy lags until the audio thread has run a block.
        const auto waves = getCustomWaves();
        for (int w = 0; w < StateDocument::kNumCustomWaves; ++w)
            for (int p = 0; p < StateDocument::kCustomWavePoints; ++p)
                v.customWaves[(size_t) (w * StateDocument::kCustomWavePoints + p)] = waves[(size_t) w][(size_t) p];
    }

    v.envelopeTarget = envelopeTarget;
    v.velocityOn = velocityOn;
    v.velocityCurve = velocityCurve;
    v.lfoRangeExtended = lfoRangeExtended;
    v.pitchBendUp = pitchBendUp;
    v.pitchBendDown = pitchBendDown;
}

// Callback lock held by the caller: stores into fields, parameters and voices only.
void ZaplingAudioProcessor::handOverState (const StateDocument::Values& v)
{
    using SD = StateDocument;

    // The LFO range first: the rate that LFORate sets depends on it.
    lfoRangeExtended = v.lfoRangeExtended;

    // Parameters drive the engine; the host hears of them once the lock is released.
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i] != nullptr && v.applyParameter[i])
            parameters[i]->setValue (v.parameters[i]);

    std::array<float, kNumSteps> cutoffHz {};
    std::array<int, kNumSteps> engineWaves {};
    for (size_t s = 0; s < (size_t) kNumSteps; ++s)
    {
        cutoffHz[s] = SD::cutoffHzForPercent (v.cutoffPercent[s]);
        engineWaves[s] = SD::engineWaveForStep (v.waveSteps[s]);

        pitchSteps[s] = v.pitchSteps[s];
        volumeSteps[s] = SD::kPercentPerFraction * v.volumeSteps[s];
        cutoffSteps[s] = v.cutoffPercent[s];
        resonanceSteps[s] = SD::kPercentPerFraction * v.resonanceSteps[s];
        waveformSteps[s] = v.waveSteps[s];
        sampleRateSteps[s] = v.sampleRateSteps[s];
        sampleRateStepValues[s] = SD::sampleRateStepValueFor (v.sampleRateSteps[s]);
        glideSteps[s] = v.glideSteps[s];
    }

    arpSteps = v.arpSteps;
    envelopeTarget = v.envelopeTarget;
    velocityOn = v.velocityOn;
    velocityCurve = v.velocityCurve;
    pitchBendUp = v.pitchBendUp;
    pitchBendDown = v.pitchBendDown;

    // The custom waves are handed over as a whole, so that they also replace a table the editor
    // handed over that the audio thread has not taken yet; with the callback lock held no block
    // renders meanwhile, so the voices take them at once as well.
    VantrelOrbel::CustomWaveTable waves {};
    if (v.applyCustomWaves)
    {
        for (int w = 0; w < SD::kNumCustomWaves; ++w)
            for (int p = 0; p < SD::kCustomWavePoints; ++p)
                waves[(size_t) w][(size_t) p] = v.customWaves[(size_t) (w * SD::kCustomWavePoints + p)];
        setCustomWaves (waves);
    }

    forEachVoice (synth.get(), [&] (OscillatorVoice2& voice)
    {
        for (size_t s = 0; s < (size_t) kNumSteps; ++s)
        {
            voice.pitchSteps[s].store (v.pitchSteps[s], relaxed);
            voice.volumeSteps[s].store (v.volumeSteps[s], relaxed);
            voice.cutoffSteps[s].store (cutoffHz[s], relaxed);
            voice.resonanceSteps[s].store (v.resonanceSteps[s], relaxed);
            voice.waveSteps[s].store (engineWaves[s], relaxed);
            voice.glideSteps[s].store (v.glideSteps[s] / SD::kPercentPerFraction, relaxed);
        }

        // Switching a lane off returns the voice to its base value for that lane.
        for (size_t lane = 0; lane < (size_t) SD::kNumLanes; ++lane)
            if (const int voiceLane = kVoiceLaneOf[lane]; voiceLane >= 0)
                voice.setLaneOn ((SequencerLane) voiceLane, v.laneSwitches[lane]);

        voice.stepCount.store (v.arpSteps, relaxed);
        voice.setVelocitySensitive (v.velocityOn);
        voice.velocityCurve.store (v.velocityCurve, relaxed);
        voice.bendUpRange.store (v.pitchBendUp, relaxed);
        voice.bendDownRange.store (v.pitchBendDown, relaxed);

        if (v.applyCustomWaves)
            voice.setCustomWaves (waves);
    });

    for (size_t lane = 0; lane < (size_t) SD::kNumLanes; ++lane)
        laneSwitches[lane] = v.laneSwitches[lane];
    if (! v.laneSwitches[sampleRateLane] && parameters[OrbelParameter::SampleRate] != nullptr)
        bitCrusher.setDownsample (parameters[OrbelParameter::SampleRate]->getValue());
}

std::unique_ptr<juce::XmlElement> ZaplingAudioProcessor::createStateXml()
{
    const auto names = stateParameterAttributes();
    StateDocument::Values values;
    {
        const juce::ScopedLock sl (getCallbackLock());
        captureState (values);
    }
    return StateDocument::write (values, StateDocument::tagFor (getName()), names);
}

void ZaplingAudioProcessor::applyStateXml (const juce::XmlElement* state, bool isPreset)
{
    using SD = StateDocument;

    // Tags compare exactly: XML is case-sensitive.
    if (state == nullptr || state->getTagName() != SD::tagFor (getName()))
        return;

    // Everything that reads text or allocates happens here, before the lock.
    const auto names = stateParameterAttributes();
    std::array<float, SD::kNumParameters> defaults {};
    for (size_t i = 0; i < parameters.size(); ++i)
        defaults[i] = parameters[i] != nullptr ? parameters[i]->getDefaultValue() : 0.0f;

    auto values = SD::read (*state, names, defaults);

    // A preset leaves Bypass and the locked parameters alone, and the custom waves unless the
    // setting says otherwise.
    if (isPreset)
        for (size_t i = 0; i < parameters.size(); ++i)
            if (parameters[i] != nullptr
                && (names[i] == SD::kBypassAttribute || lockedParameters.contains (parameters[i]->getName (SD::kParameterNameLength))))
                values.applyParameter[i] = false;
    values.applyCustomWaves = ! isPreset || updateCustomWaves;

    // The delay's line is emptied on its own thread, started here: never under the lock.
    delay.clearFeedbackLoop();

    {
        const juce::ScopedLock sl (getCallbackLock());
        handOverState (values);
    }

    // The host hears of every parameter the document set, each as one gesture.
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i] != nullptr && values.applyParameter[i])
        {
            parameters[i]->beginChangeGesture();
            parameters[i]->sendValueChangedMessageToListeners (parameters[i]->getValue());
            parameters[i]->endChangeGesture();
        }
}

//==============================================================================================
void ZaplingAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The values are copied under the lock (createStateXml); the text is built outside it.
    auto state = createStateXml();
    // The path must name its file again however it is spelt; the lock texts may lose characters
    // XML cannot hold (no parameter name has one).
    state->setAttribute (StateDocument::kPresetAttribute, DocumentWriter::pathAttribute (presetPath));
    state->setAttribute (StateDocument::kParameterLockAttribute, lockText);
    state->setAttribute (StateDocument::kRandomLockAttribute, randomLockText);

    // The controller of each parameter, by its position in the processor's parameter list.
    const auto bindings = midiLearnMap.getBindings();
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i] != nullptr)
            state->setAttribute (StateDocument::attributeNameFor (parameters[i]->getName (StateDocument::kParameterNameLength)) + StateDocument::kMidiLearnSuffix,
                                 i < bindings.size() ? bindings[i] : StateDocument::kNoController);

    DocumentWriter::makeHoldable (*state);
    copyXmlToBinary (*state, destData);
}

void ZaplingAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Parsed and checked before any lock: a hostile chunk is refused without holding anything up,
    // and a document cut short is refused rather than applied in part.
    const auto state = StateDocument::parseChunk (data, sizeInBytes);

    // A chunk that is not ours changes nothing at all: not the locks, not the preset path, not
    // the MIDI-learn bindings.
    if (state == nullptr || state->getTagName() != StateDocument::tagFor (getName()))
        return;

    // Message-thread fields: no lock needed, none taken.
    lockText = state->getStringAttribute (StateDocument::kParameterLockAttribute);
    lockedParameters.clear();
    if (lockText.isNotEmpty())
        lockedParameters.addTokens (lockText, kLockTextSeparator, "");

    // Kept for display; getUsablePresetFile decides whether it may be used as a file.
    presetPath = DocumentWriter::pathFromAttribute (state->getStringAttribute (StateDocument::kPresetAttribute));

    applyStateXml (state.get(), false);

    // The project's MIDI-learn bindings replace the user's, and the MIDI-learn file is written
    // once; outside the callback lock, as the file write must not hold up the audio thread.
    std::vector<int> controllers;
    for (auto* parameter : parameters)
        controllers.push_back (parameter != nullptr ? StateDocument::readController (*state, StateDocument::attributeNameFor (parameter->getName (StateDocument::kParameterNameLength))
                                                                                              + StateDocument::kMidiLearnSuffix)
                                                    : StateDocument::kNoController);
    midiLearnMap.setBindingsFromChunk (controllers);
}
