#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/BiquadFilter.h"
#include "engine/CustomWaveHandOver.h"
#include "engine/EnvelopeGenerator.h"
#include "engine/FastMath.h"
#include "engine/Lfo2.h"
#include "engine/WaveNumbering.h"

#include <array>
#include <atomic>

namespace VantrelOrbel
{
// One voice of the synthesiser: a main oscillator and a square sub-oscillator, summed, shaped by
// an amplitude envelope, bent by a pitch envelope, a glide ramp, the pitch wheel and the global
// LFO, and passed through a two-pole filter, sample by sample. The voice also carries an
// eight-step sequencer whose lanes rewrite its pitch, cutoff, resonance, volume, main wave and
// glide at every step of a tempo-locked clock that restarts with each note.
//
// Threads:
// - startNote, stopNote, pitchWheelMoved and renderNextBlock run on the audio thread under the
//   synthesiser's lock; the render allocates nothing and takes no other lock.
// - The setters and the public settings fields may be written from any thread (the host's
//   parameter thread, the message thread, the audio thread) while the voice renders. Every such
//   field is a relaxed atomic; what would touch oscillator state (the pitch recomputation that
//   setWaveform asks for, a lane switch's pitch reset) is handed to the audio
//   thread, which takes it over at the start of its next render call.
// - The render reads the settings it needs in every sample once per call (the synthesiser calls
//   it once per block, and again after each MIDI event): the LFO destination and amount, the
//   pitch-envelope amount, the voice and oscillator gains, the waves, the glide time, the tuning,
//   the step length, the cutoff's place and the cutoff lane switch; the filter takes over its
//   settings at the call's first sample. A change made by another thread while a block renders
//   is heard from the next block on (the envelopes' settings still from the next sample). Its own
//   changes (the step lanes) take effect at the sample they are made, as do the settings given
//   between blocks.
// - prepare and setUpOscillators belong to the thread that prepares the processor, while no
//   block is rendered.
class OscillatorVoice2 : public juce::SynthesiserVoice
{
public:
    // Oscillator slots of the voice; only the first `oscillatorCount` (2) sound.
    static constexpr int kOscillatorSlots = 10;
    // Per-oscillator settings are kept for the first 8 oscillators.
    static constexpr int kTunedOscillators = 8;
    static constexpr int kMainOscillator = 0;
    static constexpr int kSubOscillator = 1;
    // The sub-oscillator always plays the square (engine wave 1).
    static constexpr int kSubOscillatorWave = 1;

    // `pendingPitchUpdate` values: nothing pending, or both sounding oscillators.
    static constexpr int kNoPitchUpdate = -1;
    static constexpr int kBothOscillatorsPitchUpdate = 100;

    // Sequencer lanes hold 16 steps; this product plays at most 8 of them.
    static constexpr int kLaneSteps = 16;
    static constexpr int kMaxStepCount = 8;

    // Custom waves: 8 waves of 32 steps, written by the editor and the state reader.
    static constexpr int kCustomWaveCount = WaveNumbering::kCustomWaveCount;
    static constexpr int kCustomWaveSteps = WaveNumbering::kCustomSteps;

    // The lanes a voice plays (the sample-rate lane lives in the processor).
    enum class SequencerLane
    {
        pitch,
        volume,
        cutoff,
        resonance,
        waveform,
        glide
    };

    // The values the step length was last computed from (tempo, step length in bars, sample rate).
    struct StepTiming
    {
        float tempo = 0.0f;
        float stepRatio = 42.0f;   // not a real ratio: forces a computation in the first block
        double sampleRate = 42.0;  // likewise
    };

    OscillatorVoice2();
    ~OscillatorVoice2() override = default;

    //==============================================================================================
    // Framework overrides (audio thread, under the synthesiser's lock).
    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound,
                    int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int controllerNumber, int newControllerValue) override;
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    /** Audio thread: frees the voice and silences it at once, release and filter memory included
        (the host's reset). The filter keeps its settings. */
    void silence();

    //==============================================================================================
    // Preparation (processor's prepare step, not while rendering): the framework's sample rate,
    // the filter prepared with its 10 ms ramp, every stored envelope and glide value applied again
    // at the new rate, the oscillators' rate, the sub-oscillator's fixed wave and tuning, and a
    // modulation buffer of maximumBlockSize samples.
    void prepare (double sampleRate, int maximumBlockSize);
    // The processor's set-up after construction: oscillator count 2, the oscillators and the
    // long-table players at the voice's rate, the sub-oscillator on the square without fine tuning.
    void setUpOscillators();

    // Audio thread, before the synthesiser renders: copies the global LFO's block into
    // `modulationBuffer`. Allocates only when the block is longer than any block seen before.
    void setModulationInput (const float* values, int numSamples);
    // Audio thread, before the synthesiser renders: the voice reads the global LFO's block where
    // the caller keeps it, without a copy, until the next call of either form (nullptr: back to
    // `modulationBuffer`). The caller keeps the values unchanged until the block is rendered. A
    // processor with 64 voices, most of them silent, saves 64 copies of the block.
    void shareModulationInput (const float* values, int numSamples) noexcept;

    // Audio thread: true while the amplitude envelope runs (a note, or a release that still
    // sounds); a voice that is not sounding adds nothing to a block and changes nothing in
    // rendering it, so that a render of only such voices can be left out.
    bool isSounding() const noexcept { return ampEnvelope.getStage() != EnvelopeGenerator::Stage::idle; }

    //==============================================================================================
    // Setters (any thread; none allocates).
    void setWaveform (int engineWave, int oscillator);
    void setTune (int oscillator, float x);
    void setFineTune (int oscillator, float x);
    void setOscillatorVolume (int oscillator, float x);
    void setAttack (float x);
    void setDecay (float x);
    void setSustain (float x);
    void setRelease (float x);
    void setPitchAttack (float x);
    void setPitchDecay (float x);
    void setPitchSustain (float x);
    void setPitchRelease (float x);
    void setPitchEnvelopeAmount (float semitones);
    void setGlide (float x);
    bool isGlideEnabled() const noexcept;
    void setGlideStartNote (int note);
    void setVelocitySensitive (bool shouldBeSensitive);
    void setCutoff (float hz);
    void setResonance (float q);
    void setFilterMode (int mode);
    // LFO amount 0 to 1; setting it to 0 asks for both pitches at the end of the block, which
    // removes the last LFO offset from the pitch.
    void setLfoAmount (float amount);

    // Switches a lane; switching it off returns the voice to its base value for that lane (pitch
    // offset 0 with both pitches recomputed, 0.8 x velocity as the gain, base cutoff, resonance,
    // main wave or glide). Writing the `...LaneOn` field directly switches without that reset.
    void setLaneOn (SequencerLane lane, bool shouldBeOn);

    // Custom waves (wave 0 to 7, step 0 to 31, values -0.75 to +0.75 as drawn). Point by point,
    // for the audio thread or while the voice does not render; other threads hand whole tables
    // over through the processor (CustomWaveHandOver), which calls setCustomWaves at a block start.
    void setCustomWaveValue (int wave, int step, float value);
    float getCustomWaveValue (int wave, int step) const;
    // The whole table at once (audio thread between renders, or while the voice does not render).
    void setCustomWaves (const CustomWaveTable& table) noexcept;

    // Processor, audio thread, once per block: recomputes `stepLength` when tempo (beats per
    // minute), step length (bars) or sample rate differ from the values it was last computed from.
    void updateStepLength (double tempo, float stepRatio, double sampleRate);

    //==============================================================================================
    // Read-outs (audio thread, or tests).
    double getFrequency() const noexcept { return frequency; }
    float getCurrentPitch() const noexcept { return currentPitch; }
    float getPitchBend() const noexcept { return pitchBend; }
    float getAmpLevel() const noexcept { return ampLevel; }
    const StepTiming& getStepTiming() const noexcept { return stepTimingCache; }

    //==============================================================================================
    // Settings written directly by the processor and the editor (any thread) and read by the
    // audio thread; relaxed atomics.
    std::atomic<int> lfoDestination { 0 };  // 0 pitch, 1 volume, 2 cutoff, 3 down-sampling (not here)
    std::atomic<float> lfoAmount { 0.0f };  // only tested against 0 here
    std::atomic<int> velocityCurve { 0 };   // 0 linear, 1 cubed, 2 square root
    std::atomic<int> bendUpRange { 2 };     // semitones of a full bend up
    std::atomic<int> bendDownRange { 2 };   // semitones of a full bend down
    std::atomic<bool> pitchDirty { false }; // the pitches were to be recomputed in the last sample rendered
    std::atomic<int> pendingPitchUpdate { kNoPitchUpdate }; // applied at the end of the next block
    std::atomic<int> oscillatorCount { 2 };

    // Written by the setters (and the sequencer's lanes on the audio thread), read by the audio
    // thread and, for the base values and the gain, by the editor.
    std::array<std::atomic<float>, 8> envelopeSettings; // amp A, D, S, R, then pitch A, D, S, R
    std::atomic<float> velocity { 0.0f };      // note-on velocity 0 to 1 (audio thread writes)
    std::atomic<float> voiceGain { 0.0f };     // velocity gain, or the volume lane's value
    std::atomic<bool> velocitySensitive { true };
    std::atomic<float> pitchEnvelopeAmount { 0.5f };  // semitones at full pitch-envelope level
    std::array<std::atomic<float>, kTunedOscillators> oscillatorGain;
    std::array<std::atomic<float>, kTunedOscillators> fineTune;    // semitones
    std::array<std::atomic<float>, kTunedOscillators> coarseTune;  // whole semitones
    std::atomic<float> transpose { 0.0f };     // semitones added to every oscillator
    std::atomic<int> coarseRange { 2 };        // octaves of coarse tuning on each side
    std::atomic<float> glideTime { 0.0f };     // 0 to 1, the ramp lasts twice this many seconds
    std::array<std::atomic<int>, kTunedOscillators> glideStartNote; // 0: no glide; [0] serves all
    std::atomic<float> baseGlide { 0.0f };
    std::atomic<float> baseCutoff { 1.0f };    // Hz
    std::atomic<float> cutoffPosition { 0.5f };// place of the cutoff on the 20 Hz to 20 kHz scale
    std::atomic<float> baseResonance { 0.0f };
    std::atomic<int> filterMode { 0 };         // 0 low-pass, 1 high-pass
    std::array<std::atomic<int>, kTunedOscillators> waveform;     // engine wave of each oscillator
    std::array<std::atomic<int>, kTunedOscillators> baseWaveform; // as last given to setWaveform

    // Step sequencer: lanes, switches and clock settings (written by the window, the state reader
    // and the processor; the audio thread reads them at every step).
    std::atomic<bool> pitchLaneOn { false };
    std::array<std::atomic<int>, kLaneSteps> pitchSteps;        // semitones
    std::atomic<int> stepPitch { 0 };                           // offset of the step in force
    std::atomic<bool> cutoffLaneOn { false };
    std::array<std::atomic<float>, kLaneSteps> cutoffSteps;     // Hz
    std::atomic<bool> resonanceLaneOn { false };
    std::array<std::atomic<float>, kLaneSteps> resonanceSteps;  // Q before clamping to 0.1 to 10
    std::atomic<bool> volumeLaneOn { false };
    std::array<std::atomic<float>, kLaneSteps> volumeSteps;     // voice gain
    std::atomic<bool> waveLaneOn { false };
    std::array<std::atomic<int>, kLaneSteps> waveSteps;         // engine wave of oscillator 0
    std::atomic<bool> glideLaneOn { false };
    std::array<std::atomic<float>, kLaneSteps> glideSteps;      // glide value 0 to 1
    std::atomic<int> stepLength { 22050 };  // samples per step (processor, audio thread)
    std::atomic<int> currentStep { 0 };     // step in force (audio thread writes, editor reads)
    std::atomic<int> stepCount { 8 };       // steps per cycle, 1 to 8

    // The global LFO's block, copied in by setModulationInput before each render (audio thread).
    juce::AudioBuffer<float> modulationBuffer;

private:
    // Bits of `handOver`: work asked for by other threads, done by the audio thread at the start
    // of its next render call.
    static constexpr unsigned kRecomputeMainPitch = 1u << 0;
    static constexpr unsigned kRecomputeSubPitch = 1u << 1;

    // What the pitch formula takes from the settings for one oscillator: note, tuning, step pitch
    // and transpose summed, the coarse tuning, the glide start note and the bend in semitones.
    // The render reads it once per call and again after a step that changes it.
    struct PitchInputs
    {
        float base = 0.0f;
        float coarse = 0.0f;
        int glideFrom = 0;
        float bendOffset = 0.0f;
    };

    // One oscillator's source for a render call: the table oscillator (or long-table player) and
    // a cursor on its wave.
    struct OscillatorRun
    {
        Lfo2* source = nullptr; // nullptr: silence
        bool longTable = false;
        Lfo2::Cursor cursor;
    };

    // The state a steady stretch of samples carries from one sample to the next.
    struct SteadyRun
    {
        Lfo2::Cursor main, sub;
        BiquadFilter::LaneState memory;
        int end = 0; // renderFilterMoving: the sample after the last one rendered
    };
    static SteadyRun renderSteady (SteadyRun run, BiquadFilter::Coefficients c, bool subSharesMain, float gain,
                                   float mainGain, float subGain, float amp, const float* volumeLfo, int lfoLength,
                                   float* left, float* right, int from, int to) noexcept;

    // A stretch under an LFO on pitch in which nothing else moves: the samples of the full loop
    // with both pitches recomputed from the LFO in every sample (the same formula, the same
    // floats), without the calls and tests the full loop makes per sample. Both oscillators play
    // their own table or custom wave. Leaves the pitch state as the full loop would.
    SteadyRun renderPitchModulated (SteadyRun run, BiquadFilter::Coefficients c, PitchInputs mainPitch,
                                    PitchInputs subPitch, float gain, float mainGain, float subGain, float amp,
                                    const float* lfo, int lfoLength, float* left, float* right, int from, int to) noexcept;

    // A stretch in which only the filter moves (its ramps run, or an LFO on cutoff sets it every
    // sample): the samples of the full loop without its pitch, step
    // and envelope work, which does not change there. Ends with the filter's state as the full
    // loop leaves it; returns whether its ramps still run.
    struct FilterStretch
    {
        float knobPosition = 0.0f;
        float laneCutoff = 0.0f; // added to the LFO's cutoff (0 when the lane does not add)
        bool lfoToCutoff = false, lfoToVolume = false;
    };
    SteadyRun renderFilterMoving (SteadyRun run, BiquadFilter::Coefficients& c, bool& request, bool& ramping,
                                  const FilterStretch& how, bool subSharesMain, float gain, float mainGain,
                                  float subGain, float amp, const float* lfo, int lfoLength, float* left,
                                  float* right, int from, int to) noexcept;

    // What the second pass of renderFilterMoving reads for a chunk of samples from..to (sets[0] is
    // the coefficients of sample from).
    struct ChunkInputs
    {
        const BiquadFilter::Coefficients* sets;
        float gain, mainGain, subGain, amp;
        const float* lfo;
        int lfoLength;
        float *left, *right;
        int from, to;
    };
    template <bool kTables, bool kShared, bool kStereo>
    static void runFilterChunk (Lfo2::Cursor& main, Lfo2::Cursor& sub, BiquadFilter::LaneState& memory,
                                const ChunkInputs& in, bool lfoToVolume = false) noexcept;

    static bool plainRuns (const OscillatorRun& main, const OscillatorRun& sub, bool subSharesMain) noexcept;

    // Bits of advanceStep's result: what the lanes of the new step changed.
    static constexpr unsigned kStepPitch = 1u << 0;
    static constexpr unsigned kStepFilter = 1u << 1;
    static constexpr unsigned kStepGain = 1u << 2;
    static constexpr unsigned kStepWave = 1u << 3;
    static constexpr unsigned kStepGlide = 1u << 4;

    void takeOverHandedWork();
    PitchInputs readPitchInputs (int oscillator) const noexcept;
    void updateOscillatorPitch (int oscillator);
    void applyPitch (int oscillator, PitchInputs in, float modulation, bool glideOn);
    void setPitchFrequency (int oscillator, float pitch);
    unsigned advanceStep();
    OscillatorRun beginRun (int oscillator, int engineWave);
    void beginRuns (OscillatorRun& main, OscillatorRun& sub, bool& subSharesMain, int mainWave, int subWave);
    static void endRun (OscillatorRun& run) noexcept;
    double currentSampleRate() const noexcept { return voiceSampleRate.load (std::memory_order_relaxed); }
    void requestPitchRecomputation (int oscillator);

    // Components (audio thread, and the preparing thread while not rendering). Oscillators are
    // built at 44100 Hz; only oscillator 0's custom waves are ever written (relaxed atomics).
    std::array<Lfo2, kOscillatorSlots> oscillators;
    std::array<Lfo2, WaveNumbering::kLongPlayerCount> longTablePlayers;
    EnvelopeGenerator ampEnvelope, pitchEnvelope, glideEnvelope;
    BiquadFilter filter;
    juce::CriticalSection voiceLock; // serialises setWaveform calls; the render never takes it

    // Audio-thread state.
    int noteNumber = 60;
    float currentPitch = 60.0f;
    float oscillator0Pitch = 60.0f;
    double frequency = 0.0;
    float pitchBend = 0.0f;
    bool bendActive = false;
    bool tailOffPending = false;
    float ampLevel = 1.0f;
    float glideRamp = 0.0f;
    float modulationPitch = 0.0f;
    // The LFO's cutoff, e^(place on the cutoff scale), followed from sample to sample.
    FastMath::ExpFollower cutoffFollower;
    int stepCounter = 0;
    StepTiming stepTimingCache;
    // The last pitch (semitones, before clamping) given to each oscillator and the frequency it
    // gave: the same pitch again costs no power of two (audio thread).
    std::array<float, kTunedOscillators> lastPitch;
    std::array<double, kTunedOscillators> lastPitchFrequency {};

    // The block shareModulationInput points at (nullptr: modulationBuffer), and its length.
    const float* sharedModulation = nullptr;
    int sharedModulationLength = 0;

    // Hand-over from other threads.
    std::atomic<unsigned> handOver { 0 };
    // Sample rate as the setters on other threads read it (written by prepare).
    std::atomic<double> voiceSampleRate { 44100.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscillatorVoice2)
};

} // namespace VantrelOrbel
