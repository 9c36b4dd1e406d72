#include "core/ZaplingAudioProcessor.h"

#include "core/OrbelParameter.h"
#include "core/StateDocument.h"

#include "editor/ZaplingProcessorEditor.h"

#include "engine/BufferRoutines.h"
#include "engine/OscillatorSound2.h"
#include "engine/OscillatorVoice2.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Name of the one output bus. */
constexpr const char* kOutputBusName = "Output";
constexpr int kNumMidiNotes = 128;
constexpr int kNumMidiChannels = 16;
// Note numbers are seven bits; a larger one comes from a damaged message.
constexpr int kHighestMidiNote = 127;

/** The lane value that the sequencer panel shows for a sample-rate step, and its engine form. */
constexpr float sampleRateStepValueFor (int shown) noexcept { return (float) (shown - 1) / 49.0f; }

double sanitiseTempo (double bpm) noexcept
{
    return (std::isfinite (bpm) && bpm > 0.0) ? bpm : ZaplingAudioProcessor::kDefaultTempo;
}
} // namespace

ZaplingAudioProcessor::ZaplingAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput (kOutputBusName, juce::AudioChannelSet::stereo(), true))
{
    transport.resetToDefault();
    sliceMidi.ensureSize (kSliceMidiBytes);
    filteredMidi.ensureSize (kSliceMidiBytes);
    sharedData = SharedData::acquire();
    loadGlobalSettings();
    createLookAndFeels();

    outputFilter.setType (BiquadFilter::highPass);
    outputFilter.prepare (sampleRate.load(), kFilterRampSeconds);
    outputFilter.setCutoff ((float) kOutputHighPassHz);
    delay.clearFeedbackLoop();

    for (auto& s : laneSwitches)
        s = false;
    for (int i = 0; i < kNumSteps; ++i)
    {
        volumeSteps[(size_t) i] = 100.0f;
        cutoffSteps[(size_t) i] = 100.0f;
        sampleRateStepValues[(size_t) i] = sampleRateStepValueFor (0);
    }

    synth = std::make_unique<VantrelOrbel::mySynth2>();
    for (int i = 0; i < kNumVoices; ++i)
        synth->addVoice (new VantrelOrbel::OscillatorVoice2());
    forEachVoiceLastToFirst ([] (auto& voice) { voice.setUpOscillators(); });

    juce::BigInteger allNotes;
    allNotes.setRange (0, kNumMidiNotes, true);
    synth->addSound (new VantrelOrbel::OscillatorSound2 (allNotes));

    // ---- parameters: created in index order, handed to the framework ----------------------------
    for (int i = 0; i < kNumParameters; ++i)
    {
        auto parameter = OrbelParameter::create (i, *this);
        parameters[(size_t) i] = parameter.get();
        addParameter (parameter.release());
    }
    // ---- end of parameters ----------------------------------------------------------------------

    // ---- start-up parameter values --------------------------------------------------------------
    parameters[OrbelParameter::StepperRate]->setValueNotifyingHost (0.25f);
    loadInitPreset();
    // ---- end of start-up parameter values -------------------------------------------------------

    // ---- MIDI learn: table sized to the parameters, bindings read from the user's file -----------
    midiLearnMap.resizeParameterTable();
    midiLearnMap.loadMidiLearnMap();
    // ---- end of MIDI learn ----------------------------------------------------------------------

    notifications.refreshNotifications();
}

void ZaplingAudioProcessor::loadGlobalSettings()
{
    const bool standalone = wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    const auto values = globalSettings.readProcessorValues (standalone);
    leftHandedMouse = values.leftHandedMouse;
    windowScale = values.windowScale;
    gainBoost = values.gainBoost;
    updateCustomWaves = values.updateCustomWaves;
    if (standalone)
        midiChannel = values.midiChannel;
    helpTourDone = values.helpTourDone;
    brightness = values.brightness;
    contrast = values.contrast;

    // A saved skin adjustment is only noted here: the pictures are decoded and tinted with
    // it when an editor first needs them, so that a processor is cheap to make.
    if (brightness != 0.0f || contrast != 0.0f)
        sharedData->setPendingTint (brightness, contrast);
}

void ZaplingAudioProcessor::chooseMidiChannel (int channel)
{
    midiChannel = (channel >= 1 && channel <= kNumMidiChannels) ? channel : -1;
    saveProductSettings();
}

void ZaplingAudioProcessor::filterMidiChannel (juce::MidiBuffer& midi)
{
    const int channel = midiChannel.load();

    // Read from the raw bytes: making a message object would allocate for long system messages.
    auto dropped = [channel] (const juce::MidiMessageMetadata& event)
    {
        if (event.numBytes < 1)
            return false;

        const int status = event.data[0];

        if (status < 0x80 || status >= 0xf0) // running data or system messages: no channel
            return false;

        if (channel != -1 && (status & 0x0f) + 1 != channel)
            return true;

        const int kind = status & 0xf0;
        return (kind == 0x80 || kind == 0x90) && event.numBytes > 1 && event.data[1] > kHighestMidiNote;
    };

    bool any = false;

    for (const auto event : midi)
        if (dropped (event))
        {
            any = true;
            break;
        }

    if (! any)
        return;

    filteredMidi.clear();

    for (const auto event : midi)
        if (! dropped (event))
            filteredMidi.addEvent (event.data, event.numBytes, event.samplePosition);

    // The host's buffer held more than this, so it takes the kept events back without growing.
    midi.clear();
    midi.addEvents (filteredMidi, 0, -1, 0);
    filteredMidi.clear();
}

bool ZaplingAudioProcessor::saveProductSettings()
{
    const bool standalone = wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    orbel::GlobalSettings::ProcessorValues values;
    values.leftHandedMouse = leftHandedMouse;
    values.windowScale = windowScale;
    values.gainBoost = gainBoost.load();
    values.updateCustomWaves = updateCustomWaves;
    values.midiChannel = midiChannel;
    values.helpTourDone = helpTourDone;
    values.brightness = brightness;
    values.contrast = contrast;
    return globalSettings.saveProcessorValues (values, standalone);
}

void ZaplingAudioProcessor::createLookAndFeels()
{
    const juce::Colour c1 (0xff676d70), c2 (0xffc2ccd5);
    const auto none = juce::Colours::transparentBlack;

    productLookAndFeel = std::make_unique<mLookAndFeel>();
    auto& p = *productLookAndFeel;
    p.setColour (juce::PopupMenu::backgroundColourId, none);
    p.setColour (juce::PopupMenu::textColourId, c2.brighter (0.06f));
    p.setColour (juce::PopupMenu::highlightedBackgroundColourId, c1);
    p.setColour (juce::PopupMenu::highlightedTextColourId, c2.brighter (0.5f));
    p.setColour (juce::PopupMenu::headerTextColourId, c2);
    p.setColour (juce::Label::textColourId, c2);
    p.setColour (juce::BubbleComponent::backgroundColourId, c1);
    p.setColour (juce::BubbleComponent::outlineColourId, c2);
    p.setColour (juce::TooltipWindow::textColourId, c2);
    p.setColour (juce::TextButton::buttonColourId, c1.brighter (0.06f));
    p.setColour (juce::TextButton::textColourOffId, c2);
    p.setColour (juce::TextButton::textColourOnId, c2);
    p.setColour (juce::ToggleButton::textColourId, c2);
    p.setColour (juce::TextEditor::backgroundColourId, none);
    p.setColour (juce::TextEditor::textColourId, c2);
    p.setColour (juce::TextEditor::outlineColourId, none);
    p.setColour (juce::TextEditor::focusedOutlineColourId, none);
    p.setColour (juce::TextEditor::highlightColourId, c1.brighter (0.3f));
    p.setColour (juce::TextEditor::highlightedTextColourId, c2.brighter (0.3f));
    p.setColour (juce::CaretComponent::caretColourId, c2.brighter (0.3f));
    p.setColour (juce::Slider::textBoxOutlineColourId, none);

    lookAndFeel = std::make_unique<orbel::OrbelLookAndFeel>();
    lookAndFeel->setColour (juce::Slider::backgroundColourId, juce::Colour (0xff5db2bf));
}

ZaplingAudioProcessor::~ZaplingAudioProcessor()
{
    sharedData.reset();
    productLookAndFeel.reset();
    lookAndFeel.reset();
}

template <typename Function>
void ZaplingAudioProcessor::forEachVoiceLastToFirst (Function&& f)
{
    if (synth == nullptr)
        return;
    // Every voice is an OscillatorVoice2 (the constructor adds no other kind).
    for (int i = synth->getNumVoices(); --i >= 0;)
        if (auto* voice = static_cast<VantrelOrbel::OscillatorVoice2*> (synth->getVoiceUnlocked (i)))
            f (*voice);
}

void ZaplingAudioProcessor::setCustomWaves (const VantrelOrbel::CustomWaveTable& table)
{
    customWaveHandOver.publish (table);
}

VantrelOrbel::CustomWaveTable ZaplingAudioProcessor::getCustomWaves() const
{
    return customWaveHandOver.getLatest();
}

void ZaplingAudioProcessor::applySequencerEdit (const SequencerEdit& edit)
{
    using SD = StateDocument;
    using Lane = VantrelOrbel::OscillatorVoice2::SequencerLane;
    constexpr auto relaxed = std::memory_order_relaxed;

    if (synth == nullptr)
        return;

    const auto& steps = edit.steps;
    for (size_t i = 0; i < (size_t) kNumSteps; ++i)
    {
        const int pitch = steps[pitchLane][i];
        const int volume = steps[volumeLane][i];
        const int cutoff = steps[cutoffLane][i];
        const int resonance = steps[resonanceLane][i];
        const int wave = steps[waveformLane][i];
        const int hold = steps[sampleRateLane][i];
        const int glide = steps[glideLane][i];

        const float cutoffHz = SD::cutoffHzForPercent ((float) cutoff);
        const int engineWave = SD::engineWaveForStep (wave);

        forEachVoiceLastToFirst ([&] (auto& voice)
        {
            voice.pitchSteps[i].store (pitch, relaxed);
            voice.volumeSteps[i].store ((float) volume / SD::kPercentPerFraction, relaxed);
            voice.cutoffSteps[i].store (cutoffHz, relaxed);
            voice.resonanceSteps[i].store ((float) resonance / SD::kPercentPerFraction, relaxed);
            voice.waveSteps[i].store (engineWave, relaxed);
            voice.glideSteps[i].store ((float) glide / SD::kPercentPerFraction, relaxed);
        });

        pitchSteps[i] = pitch;
        volumeSteps[i] = (float) volume;
        cutoffSteps[i] = (float) cutoff;
        resonanceSteps[i] = (float) resonance;
        waveformSteps[i] = wave;
        sampleRateSteps[i] = hold;
        sampleRateStepValues[i] = SD::sampleRateStepValueFor (hold);
        glideSteps[i] = (float) glide;
    }

    // The voices' lanes in panel order; the sample-rate lane has no voice switch.
    constexpr std::array<int, kNumLanes> voiceLaneOf { (int) Lane::pitch, (int) Lane::volume, (int) Lane::cutoff,
                                                       (int) Lane::resonance, (int) Lane::waveform, -1,
                                                       (int) Lane::glide };
    for (size_t lane = 0; lane < (size_t) kNumLanes; ++lane)
    {
        const bool on = edit.switches[lane];
        if (const int voiceLane = voiceLaneOf[lane]; voiceLane >= 0)
            forEachVoiceLastToFirst ([&] (auto& voice) { voice.setLaneOn ((Lane) voiceLane, on); });
        else if (! on && parameters[OrbelParameter::SampleRate] != nullptr)
            bitCrusher.setDownsample (parameters[OrbelParameter::SampleRate]->getValue());
        laneSwitches[lane] = on;
    }

    if (auto* rate = parameters[OrbelParameter::StepperRate])
        rate->setValueNotifyingHost (edit.rate);
}

// Audio thread.
void ZaplingAudioProcessor::takeOverCustomWaves() noexcept
{
    if (const auto* table = customWaveHandOver.takeNewest())
        forEachVoiceLastToFirst ([table] (auto& voice) { voice.setCustomWaves (*table); });
}

float ZaplingAudioProcessor::parameterValue (int index) const noexcept
{
    auto* p = parameters[(size_t) index];
    return p != nullptr ? p->getValue() : 0.0f;
}

bool ZaplingAudioProcessor::isParameterOn (int index) const noexcept
{
    return parameterValue (index) > 0.5f;
}

bool ZaplingAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.outputBuses.isEmpty())
        return false;

    const int outs = layouts.outputBuses.getReference (0).size();
    const bool noInput = layouts.inputBuses.isEmpty() || layouts.inputBuses.getReference (0).size() == 0;
    return (outs == 1 || outs == 2) && noInput;
}

juce::AudioProcessorParameter* ZaplingAudioProcessor::getBypassParameter() const
{
    return parameters[OrbelParameter::Bypass];
}

juce::AudioProcessorEditor* ZaplingAudioProcessor::createEditor()
{
    return new ZaplingProcessorEditor (*this);
}

// getStateInformation and setStateInformation: core/StateDocument.cpp.

//==============================================================================
void ZaplingAudioProcessor::ensureWorkBuffers (int numSamples)
{
    const int length = 2 * juce::jmax (1, numSamples);

    if (workBuffer.getNumChannels() != 2 || workBuffer.getNumSamples() != length)
        workBuffer.setSize (2, length, false, false, false);
    if (lfoBuffer.getNumChannels() != 1 || lfoBuffer.getNumSamples() != length)
        lfoBuffer.setSize (1, length, false, false, false);

    workBuffer.clear();
    lfoBuffer.clear();
}

void ZaplingAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    blockSize = maximumBlockSize > 0 ? maximumBlockSize : 256;

    if (workBuffer.getNumSamples() < blockSize)
        ensureWorkBuffers (blockSize);

    const double rate = sampleRate.load();
    synth->setCurrentPlaybackSampleRate (rate);
    // Voices get room for the longest block the work buffers take without reallocating.
    forEachVoiceLastToFirst ([&] (auto& voice) { voice.prepare (rate, 2 * blockSize); });

    delay.prepare (rate);
    bitCrusher.prepare (rate);
    outputFilter.prepare (rate, kFilterRampSeconds);
    globalLfo.prepare (rate);
}

void ZaplingAudioProcessor::releaseResources()
{
    delay.clearFeedbackLoop();
    outputFilter.reset();
    stopAllNotes();

    // No block renders until the next prepare: nothing sounds, whatever the last block published.
    soundingStep.store (0, std::memory_order_relaxed);
    soundingWave.store (-1, std::memory_order_relaxed);
}

// The host's reset, on the audio thread between blocks: every voice and every tail ends at once;
// every filter keeps its settings and coefficients.
void ZaplingAudioProcessor::reset()
{
    if (synth != nullptr)
    {
        const juce::ScopedLock sl (synth->lock);
        synth->stopAllNotesForModeSwitch();
        forEachVoiceLastToFirst ([] (auto& voice) { voice.silence(); });
    }
    delay.clearNow();
    outputFilter.reset();
}

void ZaplingAudioProcessor::stopAllNotes()
{
    if (synth != nullptr)
        synth->stopAllNotesForModeSwitch();
}

float ZaplingAudioProcessor::quantiseStepRate (float bars) noexcept
{
    float best = kStepRates[0];
    float bestDistance = std::abs (bars - best);

    for (size_t i = 1; i < kStepRates.size(); ++i)
    {
        const float distance = std::abs (bars - kStepRates[i]);
        if (distance < bestDistance)
        {
            best = kStepRates[i];
            bestDistance = distance;
        }
    }
    return best;
}

// Audio thread.
void ZaplingAudioProcessor::readTransport (double& tempo, int& numerator, int& denominator, bool& playing)
{
    tempo = kDefaultTempo;
    numerator = 4;
    denominator = 4;
    playing = false;

    auto* head = getPlayHead();
    if (head == nullptr)
        return;

    const auto position = head->getPosition();
    if (! position.hasValue())
        return;

    if (auto bpm = position->getBpm())
        tempo = sanitiseTempo (*bpm);
    if (auto sig = position->getTimeSignature())
    {
        numerator = sig->numerator;
        denominator = sig->denominator > 0 ? sig->denominator : 4;
    }
    playing = position->getIsPlaying();

    // Second read: the transport record, reset and refilled with whatever the host gives.
    juce::AudioPlayHead::CurrentPositionInfo info;
    info.resetToDefault();
    if (auto sig = position->getTimeSignature())
    {
        info.timeSigNumerator = sig->numerator;
        info.timeSigDenominator = sig->denominator;
    }
    if (auto loop = position->getLoopPoints())
    {
        info.ppqLoopStart = loop->ppqStart;
        info.ppqLoopEnd = loop->ppqEnd;
    }
    if (auto rate = position->getFrameRate())
        info.frameRate = *rate;
    if (auto samples = position->getTimeInSamples())
        info.timeInSamples = *samples;
    if (auto seconds = position->getTimeInSeconds())
        info.timeInSeconds = *seconds;
    if (auto origin = position->getEditOriginTime())
        info.editOriginTime = *origin;
    if (auto ppq = position->getPpqPosition())
        info.ppqPosition = *ppq;
    if (auto bar = position->getPpqPositionOfLastBarStart())
        info.ppqPositionOfLastBarStart = *bar;
    info.bpm = tempo;
    info.isPlaying = position->getIsPlaying();
    info.isRecording = position->getIsRecording();
    info.isLooping = position->getIsLooping();
    transport = info;
    transportPlaying = transport.isPlaying;
    transportRecording = transport.isRecording;
}

// Audio thread: works out where the next bar line falls after a transport start, so that
// tempo-synced LFOs restart on it.
void ZaplingAudioProcessor::alignToBar (double tempo, int numerator, int denominator)
{
    if (startPending)
    {
        restartArmed = true;
        restartState = 3;
        startPending = false;
    }
    else if (! restartArmed)
    {
        return;
    }

    const double ppq = transport.ppqPosition;
    if (stopPpq < kNoStopPpq)
        stopPpq = (double) (int) ppq - 1.0;

    const int beats = juce::jmax (1, numerator * 4 / juce::jmax (1, denominator));
    const double samplesPerQuarter = 60.0 / tempo * sampleRate.load();

    if (transport.isLooping)
    {
        double n = 0.0;
        if (transport.ppqLoopStart > ppq)
            n = transport.ppqLoopStart - ppq;
        else if (ppq != transport.ppqLoopStart)
            n = beats * ((int) ppq / beats + 1) - ppq;
        restartOffset = juce::jmax (0.0, samplesPerQuarter * n);
    }
    else
    {
        const double bar = (double) (beats * ((int) ppq / beats));
        const double n = (bar == stopPpq) ? stopPpq - ppq : bar + beats - ppq;
        restartOffset = samplesPerQuarter * n;
        if (restartOffset < 0.0 || restartOffset >= samplesPerQuarter * beats)
            restartOffset = 0.0;
    }

    restartArmed = false;
}

// Audio thread.
void ZaplingAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();

    if (! buffer.hasBeenCleared())
        buffer.clear();

    // A whole custom-wave table handed over since the last block reaches every voice before any
    // of them renders.
    takeOverCustomWaves();

    if (wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        filterMidiChannel (midi);

    // ---- MIDI learn: controllers complete a learn, then move their bound parameters --------------
    if (! midi.isEmpty())
        midiLearnMap.learnAndPlay (midi);
    // ---- end of MIDI learn ----------------------------------------------------------------------

    double tempo;
    int numerator, denominator;
    bool playing;
    readTransport (tempo, numerator, denominator, playing);

    using Param = OrbelParameter;

    if (isParameterOn (Param::DelaySync))
    {
        const int division = delayDivision.load();
        const float factor = (division >= 0 && division < (int) kDelayFactors.size()) ? kDelayFactors[(size_t) division] : 1.0f;
        delay.setParameter (0, (float) (3.75 / tempo) * factor);
    }

    if (playing)
        alignToBar (tempo, numerator, denominator);

    const bool lfoSynced = isParameterOn (Param::LFOSync);
    if (lfoSynced)
    {
        const int d = juce::jlimit (0, (int) kLfoDivisors.size() - 1, (int) (10.0f * lfoRateValue.load()));
        globalLfo.setSyncedRate (tempo, (float) kLfoDivisors[(size_t) d]);
        bitCrusher.setLfoSyncedRate (tempo, (float) kLfoDivisors[(size_t) d]);
    }

    if (restartState.load() != -1)
    {
        if (lfoSynced)
        {
            globalLfo.restart ((int) restartOffset);
            bitCrusher.restartLfo ((int) restartOffset);
        }
        restartState = -1;
        restartOffset = 0.0;
    }

    if (! transportPlaying)
    {
        startPending = true;
        stopPpq = transport.ppqPosition;
    }

    const float stepRate = quantiseStepRate (parameterValue (Param::StepperRate));
    const double rate = sampleRate.load();
    forEachVoiceLastToFirst ([&] (auto& voice) { voice.updateStepLength (transport.bpm, stepRate, rate); });

    if (! bypassed.load())
    {
        // A block longer than prepared (a VST2 host may send one) is rendered in slices of the
        // prepared length, which the work buffers hold without growing; each slice takes the MIDI
        // events that fall in it (events past the end go with the last).
        const int slice = juce::jmax (1, blockSize);
        if (n <= slice)
        {
            renderToHost (buffer, midi);
        }
        else
        {
            for (int start = 0; start < n; start += slice)
            {
                const int length = juce::jmin (slice, n - start);
                const bool first = start == 0, last = start + length >= n;
                sliceMidi.clear();
                for (const auto event : midi)
                {
                    const int at = event.samplePosition;
                    if ((at >= start || first) && (at < start + length || last))
                        sliceMidi.addEvent (event.data, event.numBytes, juce::jmax (0, at - start));
                }

                juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
                renderToHost (part, sliceMidi);
            }
            sliceMidi.clear();
        }
    }

    midi.clear();
}

// Audio thread: renders the synthesiser and the effects into the host's buffer (one or two
// output channels; any other count stays silent).
void ZaplingAudioProcessor::renderToHost (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();
    const int outs = getTotalNumOutputChannels();

    if (workBuffer.getNumSamples() < n)
        ensureWorkBuffers (n); // only without a prepare: blocks are sliced to the prepared length

    if (outs == 2 && buffer.getNumChannels() >= 2)
    {
        renderBlock (buffer, midi, n);
    }
    else if (outs == 1 && buffer.getNumChannels() >= 1)
    {
        if (buffer.hasBeenCleared())
        {
            workBuffer.clear (0, 0, n);
            workBuffer.clear (1, 0, n);
        }
        else
        {
            workBuffer.copyFrom (0, 0, buffer, 0, 0, n);
            workBuffer.copyFrom (1, 0, buffer, 0, 0, n);
        }
        renderBlock (workBuffer, midi, n);
        VantrelDSP::copyFirstChannel (buffer, workBuffer, n);
    }
}

// Audio thread.
void ZaplingAudioProcessor::renderBlock (juce::AudioBuffer<float>& target, juce::MidiBuffer& midi, int n)
{
    juce::ScopedNoDenormals noDenormals;

    keyboardState.processNextMidiBuffer (midi, 0, n, true);
    target.setNotClear();

    // A transport stop ends the notes that sound when it stops, once, before the block's own notes
    // start: a note that arrives in the block (the very first block of a host without a transport
    // included) plays on.
    if (transportPlaying)
    {
        stopNotesDone = false;
    }
    else if (! stopNotesDone && synth != nullptr)
    {
        stopAllNotes();
        stopNotesDone = true;
    }

    // True while nothing but silence has been written into the block.
    bool silent = true;
    // The step of the newest playing voice (0 when none plays).
    int step = 0;
    if (synth != nullptr)
    {
        // A mono/poly switch on another thread stops voices under this lock: the voices' state is
        // read, rendered and published under it too, in one hold per block (the synthesiser's
        // render takes it again; it re-enters).
        const juce::ScopedLock voicesLock (synth->lock);
        auto* lfo = lfoBuffer.getWritePointer (0);
        const int shape = lfoShape.load();
        for (int i = 0; i < n; ++i)
            lfo[i] = globalLfo.getNextValue (shape);

        // The voices read the LFO's block in place. A block without MIDI in which no voice sounds
        // is silence: the synthesiser's render would only visit every voice to find that out.
        bool anySounding = false;
        forEachVoiceLastToFirst ([&] (auto& voice) {
            voice.shareModulationInput (lfo, n);
            anySounding = anySounding || voice.isSounding();
        });
        if (anySounding || ! midi.isEmpty())
        {
            synth->renderNextBlock (target, midi, 0, n);
            silent = false;
        }
        step = publishSoundingVoice();
    }

    const int boost = gainBoost.load();
    if (boost > 0 && boost < (int) kGainBoostFactors.size())
        for (int ch = 0; ch < 2; ++ch)
            target.applyGain (ch, 0, n, kGainBoostFactors[(size_t) boost]);

    if (parameterValue (OrbelParameter::DelayWet) > 0.0f)
    {
        delay.process (target, n);
        silent = false;
    }

    if (laneSwitches[sampleRateLane].load())
        bitCrusher.setDownsample (sampleRateStepValues[(size_t) step].load());
    // The crusher keeps its own hold state; it leaves out what silence does not need.
    bitCrusher.process (target, n);

    // Output filter, dual mono: channel 1 carries channel 0's filtered signal. On silence from a
    // filter at rest (empty memory, no ramp) every output sample is +0, which the block holds
    // already: the loop is left out, and the output is bit for bit what the loop would give.
    auto* left = target.getWritePointer (0);
    auto* right = target.getWritePointer (1);
    outputFilter.takeOverRequests();
    const bool filterAtRest = ! outputFilter.isRamping() && outputFilter.getLaneState().s1 == 0.0
                              && outputFilter.getLaneState().s2 == 0.0;
    if (! (silent && filterAtRest && VantrelDSP::isBitwiseSilent (left, n) && VantrelDSP::isBitwiseSilent (right, n)))
    {
        // Each sample is also compared with the ceiling (a NaN fails the comparison); the fix-up
        // runs only for a block in which one failed.
        int withinCeiling = 1;
        for (int i = 0; i < n; ++i)
        {
            outputFilter.advanceRamps();
            const float y = (float) outputFilter.processSample (left[i]);
            left[i] = y;
            right[i] = y;
            withinCeiling &= (int) (std::abs (y) <= kOutputCeiling);
        }
        if (withinCeiling == 0)
            holdOutputToCeiling (left, right, n);
    }
}

// Audio thread, for a block with a sample beyond the ceiling or not finite (channel 1 is a copy of
// channel 0): clips it to the ceiling, and on a non-finite sample puts 0 in its place and empties
// the delay line and the output filter's memory, which the sample has passed through and would
// otherwise hold on to: the next block starts them from silence. Allocates nothing.
void ZaplingAudioProcessor::holdOutputToCeiling (float* left, float* right, int n) noexcept
{
    if (VantrelDSP::holdToCeiling (left, n, kOutputCeiling))
    {
        delay.clearNow();
        outputFilter.reset();
    }
    std::copy (left, left + n, right);
}

// Audio thread, after the voices' render, with the synthesiser's lock held: the step and wave of
// the newest playing voice (0 and -1 when none plays, or its step has not begun), for the
// sample-rate lane and for the window, which must not read the voices itself.
int ZaplingAudioProcessor::publishSoundingVoice() noexcept
{
    int step = 0;
    int wave = -1;

    for (int i = synth->getNumVoices(); --i >= 0;)
    {
        const auto* voice = static_cast<const VantrelOrbel::OscillatorVoice2*> (synth->getVoiceUnlocked (i));
        if (voice != nullptr && voice->isVoiceActive())
        {
            step = juce::jmax (0, voice->currentStep.load());
            wave = voice->waveform[0].load();
            break;
        }
    }

    step = juce::jmin (step, kNumSteps - 1);
    soundingStep.store (step, std::memory_order_relaxed);
    soundingWave.store (wave, std::memory_order_relaxed);
    return step;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZaplingAudioProcessor();
}
