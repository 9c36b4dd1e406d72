#pragma once

#include "core/MidiLearnMap.h"
#include "core/OrbelProcessor.h"
#include "core/PluginNotifications.h"
#include "core/StateDocument.h"
#include "kit/OrbelLookAndFeel.h"
#include "kit/SharedData.h"
#include "kit/mLookAndFeel.h"
#include "engine/OscillatorVoice2.h"
#include "engine/BiquadFilter.h"
#include "engine/BitCrusher.h"
#include "engine/Delay.h"
#include "engine/WavetableLfo.h"
#include "engine/mySynth2.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

/** The plug-in's processor: owns the engine and everything of the core, and runs the block road. */
class ZaplingAudioProcessor : public OrbelProcessor,
                              public juce::ChangeBroadcaster,
                              public juce::ActionBroadcaster
{
public:
    static constexpr int kNumVoices = 64;
    static constexpr int kNumSteps = 8;
    static constexpr int kNumLanes = 7;
    enum Lane { pitchLane, volumeLane, cutoffLane, resonanceLane, waveformLane, sampleRateLane, glideLane };

    /** Output boost factors for `gainBoost` 0..4: 0, +3, +6, +9 and +12 dB. */
    static constexpr std::array<float, 5> kGainBoostFactors { 1.0f, 1.412538f, 1.995262f, 2.818383f, 3.981072f };
    /** Step rates in bars, in the order they are tried when quantising StepperRate. */
    static constexpr std::array<float, 11> kStepRates { 1.0f, 1.0f / 2, 1.0f / 3, 1.0f / 4, 1.0f / 6, 1.0f / 8,
                                                        1.0f / 12, 1.0f / 16, 1.0f / 24, 1.0f / 32, 1.0f / 48 };
    /** Synced delay time factors (stored single-precision values, not exact thirds) and LFO divisors. */
    static constexpr std::array<float, 11> kDelayFactors { 8.0f, 4.0f, 2.6666f, 2.0f, 1.3333f, 1.0f,
                                                           0.6666f, 0.5f, 0.3333f, 0.25f, 0.1666f };
    static constexpr std::array<int, 11> kLfoDivisors { 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48 };
    /** Host tempo used when the host gives none, or one that is not a positive finite number. */
    static constexpr double kDefaultTempo = 120.0;
    /** `stopPpq` below this means "not seen stopped". */
    static constexpr double kNoStopPpq = -4242.0;
    /** The output filter removes DC and sub-sonic rumble below this frequency. */
    static constexpr double kOutputHighPassHz = 22.0;
    /** Parameter ramps of the filters, in seconds. */
    static constexpr double kFilterRampSeconds = 0.01;
    /** The loudest sample the host ever gets: +12 dBFS, what the largest gain boost makes of a
        full-scale signal. Louder samples are clipped there, and a non-finite one becomes 0. */
    static constexpr float kOutputCeiling = 3.981072f;

    ZaplingAudioProcessor();
    ~ZaplingAudioProcessor() override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;
    /** The Bypass parameter: hosts with a bypass of their own drive it through this one. */
    juce::AudioProcessorParameter* getBypassParameter() const override;

    /** Quantises a StepperRate value (bars) to the nearest step rate; a tie keeps the larger rate. */
    static float quantiseStepRate (float bars) noexcept;

    /** Reads the per-user settings into the settings fields (window scale, gain boost, mouse
        handedness, custom-wave loading, help tour, skin brightness and contrast). */
    void loadGlobalSettings();
    /** Writes the window scale, gain boost, custom-wave loading, help tour and skin
        brightness and contrast (and, in a standalone build, the MIDI channel) to the product
        settings file in one save; keys written by others since are kept. Message thread. */
    bool saveProductSettings();
    /** The standalone program's MIDI channel (-1 for every channel, else 1 to 16; anything
        else counts as every channel), then the product settings are saved. Message thread. */
    void chooseMidiChannel (int channel);
    /** Makes the two look-and-feel objects with the product's colours. */
    void createLookAndFeels();

    /** Stops every note: used after a transport stop, by releaseResources and by the mode switch. */
    void stopAllNotes();

    // ---- parameters (core/OrbelParameter.h) ----------------------------------------------------
    static constexpr int kNumParameters = 33;
    class OrbelParameter;
    /** The parameters in index order (OrbelParameter::Index); the framework owns the objects. */
    std::array<OrbelParameter*, kNumParameters> parameters {};
    /** Sets every parameter from the start-up preset; for now every parameter to its default. */
    void loadInitPreset();
    // ---- end of parameters ----------------------------------------------------------------------

    // ---- state document and preset files (core/StateDocument.cpp, core/PresetFiles.cpp) --------
    // Message thread (the host's state thread for the chunk calls). Documents are parsed, checked
    // and built outside the callback lock; the lock is held only to copy the values in or out.
    /** The whole sound state as a new document; the caller owns it. */
    std::unique_ptr<juce::XmlElement> createStateXml();
    /** Applies a state document (null or foreign: nothing happens). A preset (`isPreset`) leaves
        Bypass, the locked parameters and, unless `updateCustomWaves`, the custom waves alone. */
    void applyStateXml (const juce::XmlElement* state, bool isPreset);
    /** Writes the state to a preset file and reads it back; empty on success, else
        PresetFiles::kSaveFailedMessage. */
    juce::String savePresetFile (const juce::String& path);
    /** Makes `path` the preset path and, when it is a preset file, applies it as a preset;
        true when it was applied. */
    bool loadPresetFile (const juce::String& path);
    /** `presetPath` as a file that may be loaded, stepped from, overwritten or deleted: an
        existing ".vlp" file inside the presets folder; otherwise a default File (no preset). */
    juce::File getUsablePresetFile();
    /** The state document as text on the system clipboard (stateText). */
    void copyStateToClipboard();
    /** Applies the clipboard text like a host chunk (not as a preset); anything else is ignored. */
    void pasteStateFromClipboard();
    /** The state document as the clipboard carries it. */
    juce::String stateText();
    /** Applies a text as a paste does (applyStateText of the clipboard's text). */
    void applyStateText (const juce::String& text);
    // ---- end of state document and preset files -------------------------------------------------

    // ---- custom waves ---------------------------------------------------------------------------
    /** Hands a whole 8 x 32 custom-wave table to every voice. The voices take it over at the start
        of the next block, all at once, so that no block plays a half-written wave; a newer table
        given before then replaces it. Any thread but the audio thread (the editor, the state
        reader); never blocks the audio thread. */
    void setCustomWaves (const VantrelOrbel::CustomWaveTable& table);
    /** The custom waves as last handed over: what every voice plays from the next block on. The
        editor and the state writer read this rather than a voice's copy. */
    VantrelOrbel::CustomWaveTable getCustomWaves() const;
    // ---- end of custom waves --------------------------------------------------------------------

    // ---- step-sequencer panel edits -------------------------------------------------------------
    /** What the step-sequencer panel holds, as it shows it: for each lane (Lane order) eight whole
        numbers (pitch in semitones, volume, cutoff, resonance and glide in percent, the wave by its
        display number, the sample-rate hold 1 to 50), the seven lane switches and the step rate in
        bars. */
    struct SequencerEdit
    {
        std::array<std::array<int, kNumSteps>, kNumLanes> steps {};
        std::array<bool, kNumLanes> switches {};
        float rate = 1.0f;
    };
    /** Writes a whole panel edit into every voice and the processor's arrays: every step of every
        lane converted to its engine value, every lane switch (a lane switched off returns each
        voice to its base value), then StepperRate as one change without a gesture. Message
        thread. The voices' lanes are atomics that the audio thread reads at step boundaries, so
        nothing is allocated or locked there; a block may play some steps of the previous edit. */
    void applySequencerEdit (const SequencerEdit& edit);
    // ---- end of step-sequencer panel edits ------------------------------------------------------

    // ---- engine -------------------------------------------------------------------------------
    std::unique_ptr<VantrelOrbel::mySynth2> synth;
    VantrelDSP::Delay delay;
    BitCrusher bitCrusher;
    BiquadFilter outputFilter;
    juce::AudioBuffer<float> lfoBuffer;
    WavetableLfo globalLfo;
    juce::AudioPlayHead::CurrentPositionInfo transport;

    // ---- transport sync state (audio thread, and the LFORate parameter) -------------------------
    bool transportPlaying = false;
    bool transportRecording = false;
    double stopPpq = -424242.0;
    std::atomic<bool> restartArmed { true };
    std::atomic<int> restartState { 0 };
    double restartOffset = 0.0;
    bool startPending = true;
    bool stopNotesDone = false;

    /** The step of the newest playing voice (0 when none plays), published by the audio thread
        at the end of every rendered block for the window's step lamps, which must not read the
        voices; set to 0 by releaseResources, after which no block renders. */
    std::atomic<int> soundingStep { 0 };
    /** The engine wave of the newest playing voice's first oscillator, -1 when none plays; published
        with soundingStep, for the waveform monitor. */
    std::atomic<int> soundingWave { -1 };

    // ---- settings fields shared with the editor and the state document --------------------------
    // Fields read on the audio thread are atomics written whole by the message thread.
    bool helpTourDone = false;
    std::atomic<int> currentWaveNumber { 0 };
    std::atomic<int> lfoShape { 0 };
    std::atomic<int> lfoWaveIndex { 0 };
    std::atomic<int> lfoDestination { 0 };
    std::atomic<float> lfoAmount { 0.0f };
    std::atomic<float> lfoRateValue { 0.0f };
    std::atomic<int> subOscTuneState { 0 };
    std::atomic<int> delayDivision { 5 };
    bool envelopeTarget = false;
    bool updateCustomWaves = true;
    bool velocityOn = true;
    int velocityCurve = 0;
    std::atomic<int> gainBoost { 0 };
    std::atomic<bool> lfoRangeExtended { false };
    int pitchBendUp = 2;
    int pitchBendDown = 2;
    std::array<std::atomic<bool>, kNumLanes> laneSwitches {};
    std::array<int, kNumSteps> pitchSteps {};
    std::array<float, kNumSteps> volumeSteps {};
    std::array<float, kNumSteps> cutoffSteps {};
    std::array<float, kNumSteps> resonanceSteps {};
    std::array<int, kNumSteps> waveformSteps {};
    std::array<int, kNumSteps> sampleRateSteps {};
    std::array<std::atomic<float>, kNumSteps> sampleRateStepValues {};
    std::array<float, kNumSteps> glideSteps {};
    std::atomic<float> stepperRateValue { 0.0f };
    int arpSteps = 8;

    // ---- MIDI learn (core/MidiLearnMap.h) -------------------------------------------------------
    // Built before the parameters exist; its parameter table is sized again once they do. Its
    // tables are atomics: the audio thread learns and plays, the editor and the host chunk bind.
    MidiLearnMap midiLearnMap { *this, JucePlugin_Name, JucePlugin_Manufacturer };
    // ---- end of MIDI learn ----------------------------------------------------------------------

    // The news feed; destroyed before the engine, stopping its download thread.
    orbel::PluginNotifications notifications { JucePlugin_Name };
    std::unique_ptr<mLookAndFeel> productLookAndFeel;
    std::unique_ptr<orbel::OrbelLookAndFeel> lookAndFeel;
    /** This processor's share of the process-wide skin-image store. */
    std::shared_ptr<SharedData> sharedData;

    juce::MidiKeyboardState keyboardState;

private:
    /** The parameters' attribute names in the state document, in index order. */
    StateDocument::ParameterAttributes stateParameterAttributes() const;
    /** Copies the state out (callback lock held; no allocation). */
    void captureState (StateDocument::Values& values);
    /** Hands read values over to the fields, parameters and voices (callback lock held; no
        allocation, no text, no file, no thread start or stop). The host is not told here. */
    void handOverState (const StateDocument::Values& values);

    /** Standalone program only, audio thread: drops the events of other channels than the chosen
        one, and notes above 127. Allocates nothing while the kept events fit the reserved room. */
    void filterMidiChannel (juce::MidiBuffer& midi);
    /** The events that the channel filter keeps (audio thread). */
    juce::MidiBuffer filteredMidi;

    /** The MIDI events of one slice of a block longer than prepared (audio thread). */
    juce::MidiBuffer sliceMidi;

    /** Room reserved for the MIDI events of one slice of a long block, bytes (about 500 events). */
    static constexpr size_t kSliceMidiBytes = 8192;

    void renderToHost (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void renderBlock (juce::AudioBuffer<float>& target, juce::MidiBuffer& midi, int numSamples);
    void holdOutputToCeiling (float* left, float* right, int numSamples) noexcept;
    /** Audio thread, with the synthesiser's lock held: sets soundingStep and soundingWave, returns the step. */
    int publishSoundingVoice() noexcept;
    void ensureWorkBuffers (int numSamples);
    void readTransport (double& tempo, int& numerator, int& denominator, bool& playing);
    bool isParameterOn (int index) const noexcept;
    float parameterValue (int index) const noexcept;
    template <typename Function> void forEachVoiceLastToFirst (Function&& f);
    /** Audio thread, at the start of a block: copies a newly handed-over custom-wave table into
        every voice. No lock, no allocation. */
    void takeOverCustomWaves() noexcept;

    VantrelOrbel::CustomWaveHandOver customWaveHandOver;
    void alignToBar (double tempo, int numerator, int denominator);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZaplingAudioProcessor)
};
