#include "engine/OscillatorVoice2.h"

#include "engine/FastMath.h"
#include "engine/OscillatorSound2.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>

namespace VantrelOrbel
{
namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// Rate at which every component is built; prepare moves them to the host's rate.
constexpr double kConstructionSampleRate = 44100.0;

// Pitch: note 81 sounds at 440 Hz (FastMath::pitchFrequency), and pitches are held to notes 1 to 127.
constexpr float kLowestPitch = static_cast<float> (FastMath::kLowestNote);
constexpr float kHighestPitch = static_cast<float> (FastMath::kHighestNote);

// Amplitude envelope level at or below which the voice is finished (about -120 dB).
constexpr float kEndThreshold = 0.000001f;

// Gain of a note at full velocity (about -1.8 dB, headroom for two oscillators and resonance).
constexpr double kVelocityGain = 0.81;
// Gain restored when the volume lane is switched off: 0.8 x velocity (or 0.8 without velocity).
constexpr double kRestoredVolumeGain = 0.8;
// Oscillator volume: x squared times this gain.
constexpr float kOscillatorVolumeGain = 0.2f;

// Attack time in seconds from its normalised value: 0 to 0.3 s over the lower half of the knob,
// then 0.3 to 5 s over the upper half.
constexpr float kAttackKnee = 0.5f;
constexpr float kAttackLowerSecondsPerUnit = 0.6f;
constexpr float kAttackKneeSeconds = 0.3f;
constexpr float kAttackUpperSecondsPerUnit = 9.4f;
// Decay and release: 0 to 5 seconds.
constexpr float kDecayReleaseSeconds = 5.0f;
// The glide ramp lasts twice the glide value in seconds.
constexpr float kGlideSecondsPerUnit = 2.0f;

// Pitch-wheel positions within this distance of the centre count as no bend (bend units, -1..1).
constexpr float kBendDeadZone = 0.005f;
constexpr double kWheelMaximum = 16383.0;
// A glide ramp above this value is treated as finished.
constexpr float kGlideSnap = 0.989f;

// The cutoff scale: ln 20 Hz, ln 20000 Hz and their distance ln 1000.
constexpr float kLnLowestCutoff = 2.9957323f;
constexpr float kLnHighestCutoff = 9.903487f;
constexpr float kLnCutoffSpan = 6.907755f;

// The voice's filter: low-pass or high-pass with a 10 ms ramp on its cutoff and Q.
constexpr double kFilterRampSeconds = 0.01;
constexpr double kLowestCutoffHz = 1.0;
constexpr double kLowestQ = 0.1;
constexpr double kHighestQ = 10.0;

// Samples whose filter coefficients (renderFilterMoving) or oscillator increments
// (renderPitchModulated) are computed ahead in one pass, on the stack (56 bytes a sample at most).
constexpr int kSweepChunk = 64;

// Step length: 240000 / tempo is one 4/4 bar in milliseconds.
constexpr double kBarMillisecondsTimesTempo = 240000.0;
constexpr double kMillisecondsPerSecond = 1000.0;

// Construction values of the stored envelope settings (normalised): amplitude attack, decay,
// sustain, release, then the pitch envelope's four.
constexpr std::array<float, 8> kInitialEnvelopeSettings { 0.01f, 0.0f, 1.0f, 0.05f, 0.0f, 0.0f, 0.0f, 0.0f };
constexpr float kInitialPitchEnvelopeAmount = 0.5f;

// Initial lane values: cutoff steps fully open, volume steps at full gain.
constexpr float kInitialCutoffStepHz = 20000.0f;
constexpr float kInitialVolumeStep = 1.0f;

// The samples of a steady stretch (OscillatorVoice2::renderSteady) for a main oscillator of kind
// Main, a sub-oscillator on a table of its own, one channel or two and, with Volume, an LFO on
// volume whose block covers the stretch: the same arithmetic in the same order as the general loop.
struct SteadyLoop
{
    BiquadFilter::Coefficients c;
    float gain, mainGain, subGain, amp;
    const float* volumeLfo;
    float* left;
    float* right;

    template <Lfo2::Cursor::Kind Main, bool Volume, bool Stereo>
    [[gnu::always_inline]] void run (Lfo2::Cursor& mainCursor, Lfo2::Cursor& subCursor,
                                     BiquadFilter::LaneState& state, int from, int to) const noexcept
    {
        using Kind = Lfo2::Cursor::Kind;
        Lfo2::Cursor main = mainCursor, sub = subCursor;
        BiquadFilter::LaneState memory = state;
        for (int i = from; i < to; ++i)
        {
            float x = 0.0f;
            x += main.nextOf<Main>() * gain * mainGain;
            x += sub.nextOf<Kind::table>() * gain * subGain;
            if constexpr (Volume)
                x = x * (1.0f + volumeLfo[i]) / 2.0f;
            x *= amp;
            const auto y = static_cast<float> (BiquadFilter::process (c, memory, static_cast<double> (x)));
            left[i] += y;
            if constexpr (Stereo)
                right[i] += y;
        }
        mainCursor = main;
        subCursor = sub;
        state = memory;
    }
};

// The second pass of OscillatorVoice2::renderPitchModulated over n samples of a chunk: each
// sample's increments from the first pass, then the oscillators, the amplitude and the filter, as
// the full loop has them. `run` for a main oscillator of kind Main, a sub-oscillator on a table
// and one channel or two; `runAnyKind` for the rest.
struct ModulatedLoop
{
    BiquadFilter::Coefficients c;
    float gain, mainGain, subGain, amp;
    const float* mainIncrements;
    const float* subIncrements;
    float* left;
    float* right;

    template <Lfo2::Cursor::Kind Main, bool Stereo>
    [[gnu::always_inline]] void run (Lfo2::Cursor& mainCursor, Lfo2::Cursor& subCursor, BiquadFilter::LaneState& state,
                                     int n) const noexcept
    {
        using Kind = Lfo2::Cursor::Kind;
        Lfo2::Cursor main = mainCursor, sub = subCursor;
        BiquadFilter::LaneState memory = state;
        for (int k = 0; k < n; ++k)
        {
            main.increment = mainIncrements[k];
            float x = 0.0f;
            x += main.nextOf<Main>() * gain * mainGain;
            sub.increment = subIncrements[k];
            x += sub.nextOf<Kind::table>() * gain * subGain;
            x *= amp;
            const auto y = static_cast<float> (BiquadFilter::process (c, memory, static_cast<double> (x)));
            left[k] += y;
            if constexpr (Stereo)
                right[k] += y;
        }
        mainCursor = main;
        subCursor = sub;
        state = memory;
    }

    void runAnyKind (Lfo2::Cursor& mainCursor, Lfo2::Cursor& subCursor, BiquadFilter::LaneState& state, int n) const noexcept
    {
        Lfo2::Cursor main = mainCursor, sub = subCursor;
        BiquadFilter::LaneState memory = state;
        for (int k = 0; k < n; ++k)
        {
            main.increment = mainIncrements[k];
            float x = 0.0f;
            x += main.next() * gain * mainGain;
            sub.increment = subIncrements[k];
            x += sub.next() * gain * subGain;
            x *= amp;
            const auto y = static_cast<float> (BiquadFilter::process (c, memory, static_cast<double> (x)));
            left[k] += y;
            if (right != nullptr)
                right[k] += y;
        }
        mainCursor = main;
        subCursor = sub;
        state = memory;
    }
};

float attackSeconds (float x) noexcept
{
    return x < kAttackKnee ? kAttackLowerSecondsPerUnit * x
                           : kAttackKneeSeconds + (x - kAttackKnee) * kAttackUpperSecondsPerUnit;
}

bool isTunedOscillator (int oscillator) noexcept
{
    return oscillator >= 0 && oscillator < OscillatorVoice2::kTunedOscillators;
}

template <typename T, size_t N>
void fill (std::array<std::atomic<T>, N>& values, T value) noexcept
{
    for (auto& v : values)
        v.store (value, relaxed);
}
} // namespace

OscillatorVoice2::OscillatorVoice2()
{
    for (size_t i = 0; i < envelopeSettings.size(); ++i)
        envelopeSettings[i].store (kInitialEnvelopeSettings[i], relaxed);
    fill (oscillatorGain, 0.0f);
    fill (fineTune, 0.0f);
    fill (coarseTune, 0.0f);
    fill (glideStartNote, 0);
    fill (waveform, 0);
    fill (baseWaveform, 0);

    lastPitch.fill (std::numeric_limits<float>::quiet_NaN()); // nothing computed yet
    fill (pitchSteps, 0);
    fill (cutoffSteps, kInitialCutoffStepHz);
    fill (resonanceSteps, 0.0f);
    fill (volumeSteps, kInitialVolumeStep);
    fill (waveSteps, 0);
    fill (glideSteps, 0.0f);

    setAttack (kInitialEnvelopeSettings[0]);
    setDecay (kInitialEnvelopeSettings[1]);
    setSustain (kInitialEnvelopeSettings[2]);
    setRelease (kInitialEnvelopeSettings[3]);
    setPitchAttack (kInitialEnvelopeSettings[4]);
    setPitchDecay (kInitialEnvelopeSettings[5]);
    setPitchSustain (kInitialEnvelopeSettings[6]);
    setPitchRelease (kInitialEnvelopeSettings[7]);
    setPitchEnvelopeAmount (kInitialPitchEnvelopeAmount);
    filter.setType (BiquadFilter::lowPass);
    filter.prepare (kConstructionSampleRate, kFilterRampSeconds);
}

//==================================================================================================
bool OscillatorVoice2::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<OscillatorSound2*> (sound) != nullptr;
}

// Audio thread.
void OscillatorVoice2::startNote (int midiNoteNumber, float noteVelocity, juce::SynthesiserSound*, int)
{
    // A voice that was not sounding has had no samples to ramp its filter through: settings
    // changed meanwhile are in force from the note's first sample, from an empty memory (what the
    // last note left there never sounds again). A voice taken over while its note or release
    // still sounds keeps its ramps and its memory, so that nothing clicks.
    if (ampEnvelope.getLevel() <= kEndThreshold)
        filter.takeSettingsAtOnce();

    // Restart the pattern: the first rendered sample moves to step 0.
    stepCounter = stepLength.load (relaxed);
    currentStep.store (-1, relaxed);
    if (pitchLaneOn.load (relaxed))
        stepPitch.store (pitchSteps[0].load (relaxed), relaxed);

    noteNumber = midiNoteNumber;
    velocity.store (noteVelocity, relaxed);

    float weight = 1.0f;
    if (velocitySensitive.load (relaxed))
    {
        switch (velocityCurve.load (relaxed))
        {
            case 1: weight = noteVelocity * noteVelocity * noteVelocity; break;
            case 2: weight = std::sqrt (noteVelocity); break;
            default: weight = noteVelocity; break;
        }
    }
    voiceGain.store (static_cast<float> (kVelocityGain * static_cast<double> (weight)), relaxed);

    ampEnvelope.start();
    if (glideTime.load (relaxed) > 0.0f)
        glideEnvelope.start();
    if (pitchEnvelopeAmount.load (relaxed) != 0.0f)
        pitchEnvelope.start();
    tailOffPending = false;

    updateOscillatorPitch (kMainOscillator);
    updateOscillatorPitch (kSubOscillator);
}

// Audio thread.
void OscillatorVoice2::stopNote (float, bool allowTailOff)
{
    ampEnvelope.release();
    if (pitchEnvelopeAmount.load (relaxed) != 0.0f)
        pitchEnvelope.release();

    if (allowTailOff)
    {
        tailOffPending = true;
    }
    else
    {
        // Free for the next note at once; the release still sounds until it ends or the voice is
        // started again.
        clearCurrentNote();
        tailOffPending = false;
    }
}

// Audio thread.
void OscillatorVoice2::pitchWheelMoved (int newPitchWheelValue)
{
    pitchBend = static_cast<float> (static_cast<double> (newPitchWheelValue) * 2.0 / kWheelMaximum - 1.0);

    if ((pitchBend > 0.0f && pitchBend < kBendDeadZone) || (pitchBend > -kBendDeadZone && pitchBend < 0.0f))
    {
        pitchBend = 0.0f;
        if (bendActive)
        {
            updateOscillatorPitch (kMainOscillator);
            updateOscillatorPitch (kSubOscillator);
            bendActive = false;
        }
    }
    else
    {
        updateOscillatorPitch (kMainOscillator);
        updateOscillatorPitch (kSubOscillator);
        bendActive = true;
    }
}

void OscillatorVoice2::controllerMoved (int, int) {}

void OscillatorVoice2::silence()
{
    clearCurrentNote();
    tailOffPending = false;
    ampEnvelope.reset();
    ampLevel = 0.0f;
    filter.reset(); // empty memory, same settings and coefficients
}

//==================================================================================================
// Audio thread: allocation-free and lock-free.
void OscillatorVoice2::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    takeOverHandedWork();

    const int channels = outputBuffer.getNumChannels();
    if (channels < 1)
        return;

    // A voice without a note leaves at its first sample: its envelope is idle at level 0.
    if (numSamples > 0 && ampEnvelope.getStage() == EnvelopeGenerator::Stage::idle)
    {
        ampLevel = ampEnvelope.step();
        clearCurrentNote();
        tailOffPending = false;
        return;
    }

    float* left = outputBuffer.getWritePointer (0);
    float* right = channels > 1 ? outputBuffer.getWritePointer (1) : nullptr;
    const float* modulation = sharedModulation;
    int modulationLength = sharedModulationLength;
    if (modulation == nullptr)
    {
        modulation = modulationBuffer.getNumChannels() > 0 ? modulationBuffer.getReadPointer (0) : nullptr;
        modulationLength = modulation != nullptr ? modulationBuffer.getNumSamples() : 0;
    }

    // Settings read once for the whole call (see the class comment).
    const int destination = lfoDestination.load (relaxed);
    const bool lfoOn = lfoAmount.load (relaxed) != 0.0f;
    const bool lfoToPitch = destination == 0 && lfoOn;
    const float envelopeAmount = pitchEnvelopeAmount.load (relaxed);
    const bool lfoCutoffAddsLane = cutoffLaneOn.load (relaxed) || ! lfoOn;
    const float knobPosition = cutoffPosition.load (relaxed);
    const int length = stepLength.load (relaxed);
    const float mainGain = oscillatorGain[kMainOscillator].load (relaxed);
    const float subGain = oscillatorGain[kSubOscillator].load (relaxed);
    const int subWave = waveform[kSubOscillator].load (relaxed);
    // Settings that the lanes of a step may change.
    float gain = voiceGain.load (relaxed);
    float glide = glideTime.load (relaxed);
    PitchInputs mainPitch = readPitchInputs (kMainOscillator);
    PitchInputs subPitch = readPitchInputs (kSubOscillator);

    // Audio-thread state kept in locals while the samples run, written back on the way out. The
    // cursors, the filter's memory and the counters are plain locals whose address is never
    // taken, so that they stay in registers.
    OscillatorRun main, sub;
    bool subSharesMain = false;
    beginRuns (main, sub, subSharesMain, waveform[kMainOscillator].load (relaxed), subWave);
    Lfo2::Cursor mainCursor = main.cursor;
    Lfo2::Cursor subCursor = sub.cursor;
    BiquadFilter::Coefficients coefficients = filter.getCoefficients();
    BiquadFilter::LaneState memory = filter.getLaneState();
    bool filterRequest = true; // the first sample takes over what the filter's setters handed in
    bool filterRamping = filter.isRamping();
    int counter = stepCounter;
    float amp = ampLevel;
    float modulationOffset = modulationPitch;
    bool dirty = pitchDirty.load (relaxed);

    const int end = startSample + numSamples;
    int i = startSample;
    for (; i < end; ++i)
    {
        // A steady stretch: the amplitude envelope holds its sustain level, no pitch moves, the
        // filter holds its coefficients, and the step clock does not reach the next step. Its
        // samples take the short road below; the loop goes on with the sample after it.
        const int steadyLength = std::min (end - i, length - 1 - counter);
        if (steadyLength > 0 && ampEnvelope.getStage() == EnvelopeGenerator::Stage::sustain
            && ampEnvelope.getLevel() > kEndThreshold && ! filterRequest && ! filterRamping && glide <= 0.0f
            && ! lfoToPitch && envelopeAmount == 0.0f && destination != 2)
        {
            const SteadyRun done = renderSteady ({ mainCursor, subCursor, memory }, coefficients, subSharesMain,
                                                 gain, mainGain, subGain, ampEnvelope.getLevel(),
                                                 destination == 1 ? modulation : nullptr, modulationLength, left,
                                                 right, i, i + steadyLength);
            mainCursor = done.main;
            subCursor = done.sub;
            memory = done.memory;
            amp = ampEnvelope.getLevel();
            counter += steadyLength;
            dirty = false;
            modulationOffset = 0.0f;
            i += steadyLength - 1;
            continue;
        }

        if (steadyLength > 0 && ! lfoToPitch && ampEnvelope.getStage() == EnvelopeGenerator::Stage::sustain
            && ampEnvelope.getLevel() > kEndThreshold && glide <= 0.0f && envelopeAmount == 0.0f
            && (filterRamping || destination == 2))
        {
            FilterStretch how;
            how.knobPosition = knobPosition;
            how.lfoToCutoff = destination == 2;
            how.lfoToVolume = destination == 1;
            if (how.lfoToCutoff && lfoCutoffAddsLane)
            {
                const int step = std::clamp (currentStep.load (relaxed), 0, kLaneSteps - 1);
                how.laneCutoff = cutoffSteps[static_cast<size_t> (step)].load (relaxed);
            }
            const SteadyRun done = renderFilterMoving ({ mainCursor, subCursor, memory }, coefficients, filterRequest,
                                                       filterRamping, how, subSharesMain, gain, mainGain, subGain,
                                                       ampEnvelope.getLevel(), modulation, modulationLength, left, right,
                                                       i, i + steadyLength);
            mainCursor = done.main;
            subCursor = done.sub;
            memory = done.memory;
            amp = ampEnvelope.getLevel();
            counter += done.end - i;
            dirty = false;
            modulationOffset = 0.0f;
            i = done.end - 1;
            continue;
        }

        if (steadyLength > 0 && lfoToPitch && ampEnvelope.getStage() == EnvelopeGenerator::Stage::sustain
            && ampEnvelope.getLevel() > kEndThreshold && ! filterRequest && ! filterRamping && glide <= 0.0f
            && envelopeAmount == 0.0f && plainRuns (main, sub, subSharesMain))
        {
            const SteadyRun done = renderPitchModulated ({ mainCursor, subCursor, memory }, coefficients, mainPitch,
                                                         subPitch, gain, mainGain, subGain, ampEnvelope.getLevel(),
                                                         modulation, modulationLength, left, right, i, i + steadyLength);
            mainCursor = done.main;
            subCursor = done.sub;
            memory = done.memory;
            amp = ampEnvelope.getLevel();
            counter += steadyLength;
            dirty = true;
            modulationOffset = modulationPitch;
            i += steadyLength - 1;
            continue;
        }

        // 1. Amplitude envelope.
        const float level = ampEnvelope.step();
        if (ampEnvelope.hasAttackJustCompleted())
        {
            amp = 1.0f;
        }
        else
        {
            amp = level;
            if (amp <= kEndThreshold)
                break; // the voice ends here
        }

        // 2. The global LFO's value of this sample.
        const float lfoValue = i < modulationLength ? modulation[i] : 0.0f;

        // 3., 4. Step clock and lanes.
        dirty = false;
        if (++counter >= length)
        {
            const unsigned changed = advanceStep();
            counter = 0;
            if ((changed & (kStepPitch | kStepGlide)) != 0)
            {
                dirty = true;
                glide = glideTime.load (relaxed);
                mainPitch = readPitchInputs (kMainOscillator);
                subPitch = readPitchInputs (kSubOscillator);
            }
            if ((changed & kStepFilter) != 0)
                filterRequest = true;
            if ((changed & kStepGain) != 0)
                gain = voiceGain.load (relaxed);
            if ((changed & kStepWave) != 0)
            {
                main.cursor = mainCursor;
                sub.cursor = subCursor;
                endRun (main);
                endRun (sub);
                beginRuns (main, sub, subSharesMain, waveform[kMainOscillator].load (relaxed), subWave);
                mainCursor = main.cursor;
                subCursor = sub.cursor;
            }
        }

        // 5. Glide.
        if (glide > 0.0f)
        {
            glideRamp = glideEnvelope.step();
            dirty = true;
        }

        // 6. LFO to pitch.
        if (lfoToPitch)
        {
            modulationOffset = lfoValue;
            dirty = true;
        }
        else
        {
            modulationOffset = 0.0f;
        }

        // 7. Pitch envelope.
        if (envelopeAmount != 0.0f)
        {
            modulationOffset += envelopeAmount * pitchEnvelope.step();
            dirty = true;
        }

        // 8. Oscillators. A new pitch of oscillator 0 also reaches the long-table players, which
        // follow its frequency.
        float x = 0.0f;
        if (dirty)
        {
            applyPitch (kMainOscillator, mainPitch, modulationOffset, glide > 0.0f);
            if (main.longTable)
                main.source->setFrequency (oscillators[kMainOscillator].getFrequency());
            if (main.source != nullptr)
                main.source->refreshIncrement (mainCursor);
            if (sub.longTable)
            {
                sub.source->setFrequency (oscillators[kMainOscillator].getFrequency());
                sub.source->refreshIncrement (subCursor);
            }
        }
        x += mainCursor.next() * gain * mainGain;
        if (dirty)
        {
            applyPitch (kSubOscillator, subPitch, modulationOffset, glide > 0.0f);
            if (sub.source != nullptr && ! sub.longTable)
                sub.source->refreshIncrement (subCursor);
        }
        x += (subSharesMain ? mainCursor.next() : subCursor.next()) * gain * subGain;

        // 9. LFO to volume or cutoff.
        if (destination == 1)
        {
            x = x * (1.0f + lfoValue) / 2.0f;
        }
        else if (destination == 2)
        {
            // The cutoff follows the LFO around the cutoff knob's place on the scale.
            const float p = (lfoValue + 1.0f) / 2.0f + knobPosition;
            const float exponent = p < 0.0f ? kLnLowestCutoff : (p > 1.0f ? kLnHighestCutoff : p * kLnCutoffSpan + kLnLowestCutoff);
            float cutoff = static_cast<float> (cutoffFollower.next (static_cast<double> (exponent)));
            if (lfoCutoffAddsLane)
            {
                const int step = std::clamp (currentStep.load (relaxed), 0, kLaneSteps - 1);
                cutoff += cutoffSteps[static_cast<size_t> (step)].load (relaxed);
            }
            filter.setCutoff (static_cast<double> (cutoff));
            filterRequest = true;
        }

        // 10. Amplitude.
        x *= amp;

        // 11. Filter: settings handed in this sample start their ramps, running ramps move.
        if (filterRequest)
        {
            filter.takeOverRequests();
            coefficients = filter.getCoefficients();
            filterRamping = filter.isRamping();
            filterRequest = false;
        }
        if (filterRamping)
        {
            filter.stepRamps();
            coefficients = filter.getCoefficients();
            filterRamping = filter.isRamping();
        }
        const auto y = static_cast<float> (BiquadFilter::process (coefficients, memory, static_cast<double> (x)));
        left[i] += y;
        if (right != nullptr)
            right[i] += y;
    }

    main.cursor = mainCursor;
    sub.cursor = subCursor;
    endRun (main);
    endRun (sub);
    // A memory that is no longer finite (an input gone wrong upstream) would keep the voice at NaN
    // until its note ends: it is emptied here, and the note plays on from silence next block.
    if (! (std::isfinite (memory.s1) && std::isfinite (memory.s2)))
        memory = {};
    filter.setLaneState (memory);
    stepCounter = counter;
    ampLevel = amp;
    modulationPitch = modulationOffset;
    pitchDirty.store (dirty, relaxed);

    if (i < end)
    {
        // The envelope ended at sample i: the rest of the block gets nothing from this voice, and
        // the block-end pitch update waits for the next block.
        clearCurrentNote();
        tailOffPending = false;
        return;
    }

    const int pending = pendingPitchUpdate.exchange (kNoPitchUpdate, relaxed);
    if (pending == kBothOscillatorsPitchUpdate)
    {
        updateOscillatorPitch (kMainOscillator);
        updateOscillatorPitch (kSubOscillator);
    }
    else if (pending >= 0)
    {
        updateOscillatorPitch (pending);
    }

    if (tailOffPending && ampLevel < kEndThreshold)
    {
        clearCurrentNote();
        tailOffPending = false;
    }
}

// Audio thread: the samples of a steady stretch, the same arithmetic as the full loop of
// renderNextBlock with everything that does not move there left out. The state comes in and goes
// out by value, so that it lives in registers while the samples run.
OscillatorVoice2::SteadyRun OscillatorVoice2::renderSteady (SteadyRun run, BiquadFilter::Coefficients c,
                                                            bool subSharesMain, float gain, float mainGain, float subGain,
                                                            float amp, const float* volumeLfo, int lfoLength,
                                                            float* left, float* right, int from, int to) noexcept
{
    Lfo2::Cursor main = run.main;
    Lfo2::Cursor sub = run.sub;
    BiquadFilter::LaneState memory = run.memory;

    // The usual case, a sub-oscillator on its own table, on a loop made for the kinds of the two
    // cursors.
    using Kind = Lfo2::Cursor::Kind;
    if (! subSharesMain && sub.kind == Kind::table && (volumeLfo == nullptr || to <= lfoLength))
    {
        const SteadyLoop loop { c, gain, mainGain, subGain, amp, volumeLfo, left, right };
        const auto runFor = [&] (auto mainKind) {
            constexpr Kind k = decltype (mainKind)::value;
            if (volumeLfo != nullptr)
                right != nullptr ? loop.run<k, true, true> (main, sub, memory, from, to)
                                 : loop.run<k, true, false> (main, sub, memory, from, to);
            else
                right != nullptr ? loop.run<k, false, true> (main, sub, memory, from, to)
                                 : loop.run<k, false, false> (main, sub, memory, from, to);
        };
        switch (main.kind)
        {
            case Kind::table: runFor (std::integral_constant<Kind, Kind::table>()); return { main, sub, memory };
            case Kind::longTable: runFor (std::integral_constant<Kind, Kind::longTable>()); return { main, sub, memory };
            case Kind::custom: runFor (std::integral_constant<Kind, Kind::custom>()); return { main, sub, memory };
            case Kind::hold:
            case Kind::silence: break;
        }
    }

    for (int i = from; i < to; ++i)
    {
        float x = 0.0f;
        x += main.next() * gain * mainGain;
        x += (subSharesMain ? main.next() : sub.next()) * gain * subGain;
        if (volumeLfo != nullptr)
        {
            const float lfoValue = i < lfoLength ? volumeLfo[i] : 0.0f;
            x = x * (1.0f + lfoValue) / 2.0f;
        }
        x *= amp;
        const auto y = static_cast<float> (BiquadFilter::process (c, memory, static_cast<double> (x)));
        left[i] += y;
        if (right != nullptr)
            right[i] += y;
    }
    return { main, sub, memory };
}

// Audio thread: allocation-free and lock-free. Per sample, as the full loop: each oscillator's
// pitch is its base plus the LFO's value (when not 0) plus the bend (when there is one), its
// frequency 440 x 2^((pitch - 81) / 12) with the pitch held to 1 to 127, rounded to float, and
// its increment the float the oscillator would take for that frequency; the main oscillator's
// sample first, then the sub-oscillator's.
OscillatorVoice2::SteadyRun OscillatorVoice2::renderPitchModulated (SteadyRun run, BiquadFilter::Coefficients c,
                                                                    PitchInputs mainPitch, PitchInputs subPitch, float gain,
                                                                    float mainGain, float subGain, float amp, const float* lfo,
                                                                    int lfoLength, float* left, float* right, int from,
                                                                    int to) noexcept
{
    Lfo2::Cursor main = run.main;
    Lfo2::Cursor sub = run.sub;
    BiquadFilter::LaneState memory = run.memory;
    const double mainInverseRate = oscillators[kMainOscillator].getInverseRate();
    const double subInverseRate = oscillators[kSubOscillator].getInverseRate();
    const float mainPoints = Lfo2::pointsOf (main);
    const float subPoints = Lfo2::pointsOf (sub);
    // The full loop adds the LFO's value only when it is not 0, and the bend only when there is
    // one. A zero added changes nothing here: a base pitch is a sum that starts from the note
    // number, so it is never -0, and neither is the base plus the LFO's value. Without a bend the
    // bend's offset is a zero.
    const float mainBend = pitchBend != 0.0f ? mainPitch.bendOffset : 0.0f;
    const float subBend = pitchBend != 0.0f ? subPitch.bendOffset : 0.0f;

    const auto pitchOf = [] (float base, float lfoValue, float bend) { return (base + lfoValue) + bend; };
    const auto frequencyOf = [] (float pitch) {
        return FastMath::pitchFrequency (std::clamp (pitch, kLowestPitch, kHighestPitch));
    };

    // In chunks of two passes: first both increments of every sample of the chunk, which do not
    // wait for one another, then the oscillators and the recursion. (In one pass each sample's
    // phase would wait for its own chain of power of two and increment, and the samples would
    // hardly overlap.)
    float lfoValue = 0.0f, mainP = 0.0f, subP = 0.0f;
    double mainF = 0.0, subF = 0.0;
    std::array<float, kSweepChunk> mainIncrements, subIncrements;
    using Kind = Lfo2::Cursor::Kind;
    const bool subOnTable = sub.kind == Kind::table;
    for (int i = from; i < to;)
    {
        const int n = std::min (kSweepChunk, to - i);
        for (int k = 0; k < n; ++k)
        {
            lfoValue = i + k < lfoLength ? lfo[i + k] : 0.0f;
            mainP = pitchOf (mainPitch.base, lfoValue, mainBend);
            mainF = frequencyOf (mainP);
            mainIncrements[static_cast<size_t> (k)] = Lfo2::incrementAt (mainPoints * static_cast<float> (mainF), mainInverseRate);
            subP = pitchOf (subPitch.base, lfoValue, subBend);
            subF = frequencyOf (subP);
            subIncrements[static_cast<size_t> (k)] = Lfo2::incrementAt (subPoints * static_cast<float> (subF), subInverseRate);
        }

        const ModulatedLoop loop { c, gain, mainGain, subGain, amp, mainIncrements.data(), subIncrements.data(), left + i,
                                   right != nullptr ? right + i : nullptr };
        if (subOnTable && main.kind == Kind::table)
            right != nullptr ? loop.run<Kind::table, true> (main, sub, memory, n)
                             : loop.run<Kind::table, false> (main, sub, memory, n);
        else if (subOnTable && main.kind == Kind::custom)
            right != nullptr ? loop.run<Kind::custom, true> (main, sub, memory, n)
                             : loop.run<Kind::custom, false> (main, sub, memory, n);
        else
            loop.runAnyKind (main, sub, memory, n);
        i += n;
    }

    // The state the full loop leaves: the last pitches and frequencies of both oscillators.
    if (to > from)
    {
        oscillator0Pitch = mainPitch.base;
        lastPitch[kMainOscillator] = mainP;
        lastPitchFrequency[kMainOscillator] = mainF;
        oscillators[kMainOscillator].setFrequency (static_cast<float> (mainF));
        lastPitch[kSubOscillator] = subP;
        lastPitchFrequency[kSubOscillator] = subF;
        oscillators[kSubOscillator].setFrequency (static_cast<float> (subF));
        currentPitch = subP;
        frequency = subF;
        modulationPitch = lfoValue;
    }
    return { main, sub, memory };
}

// Audio thread: allocation-free and lock-free. Per sample, in the full loop's order: the
// oscillators (their frequencies stand), the LFO on volume or on cutoff (which hands the filter a
// new cutoff), the amplitude, then the filter takes over what was handed in and advances its ramps.
// The samples go in chunks of two passes: first the cutoffs and the filter's coefficients of the
// chunk (BiquadFilter::sweep), whose samples do not wait for one another, then the oscillators and
// the recursion. In one pass per sample each recursion step would wait for its own chain of
// exponential, division, tangent and division, and the samples would hardly overlap.
OscillatorVoice2::SteadyRun OscillatorVoice2::renderFilterMoving (SteadyRun run, BiquadFilter::Coefficients& c,
                                                                  bool& request, bool& ramping, const FilterStretch& how,
                                                                  bool subSharesMain, float gain, float mainGain,
                                                                  float subGain, float amp, const float* lfo, int lfoLength,
                                                                  float* left, float* right, int from, int to) noexcept
{
    Lfo2::Cursor main = run.main;
    Lfo2::Cursor sub = run.sub;
    BiquadFilter::LaneState memory = run.memory;
    BiquadFilter::Coefficients coefficients = c;
    bool requested = request, moving = ramping;

    // Both oscillators on a plain table: their samples take the short form of Cursor::next.
    const bool tables = ! subSharesMain && main.kind == Lfo2::Cursor::Kind::table && sub.kind == Lfo2::Cursor::Kind::table;

    // The full loop's cutoff, with the voice's follower in a local while the samples run; the
    // follower is called once per sample, in the order of the samples, as the full loop calls it.
    FastMath::ExpFollower follower = cutoffFollower;
    const auto cutoffOf = [&how, &follower] (float lfoValue) {
        const float p = (lfoValue + 1.0f) / 2.0f + how.knobPosition;
        const float exponent = p < 0.0f ? kLnLowestCutoff : (p > 1.0f ? kLnHighestCutoff : p * kLnCutoffSpan + kLnLowestCutoff);
        float cutoff = static_cast<float> (follower.next (static_cast<double> (exponent)));
        cutoff += how.laneCutoff;
        return cutoff;
    };

    int i = from;
    while (i < to)
    {
        if (! how.lfoToCutoff && requested)
        {
            filter.takeOverRequests();
            coefficients = filter.getCoefficients();
            moving = filter.isRamping();
            requested = false;
        }

        const int n = std::min (kSweepChunk, to - i);
        // Cutoffs only for a chunk the sweep takes: otherwise one sample goes the full loop's way below.
        const bool sweeps = filter.canSweep (how.lfoToCutoff);
        std::array<float, kSweepChunk> cutoffs;
        if (how.lfoToCutoff && sweeps)
            for (int k = 0; k < n; ++k)
                cutoffs[static_cast<size_t> (k)] = cutoffOf (i + k < lfoLength ? lfo[i + k] : 0.0f);
        // Storage the sweep fills (without the cost of initialising 64 sets of coefficients first).
        alignas (BiquadFilter::Coefficients) std::byte sweptStorage[sizeof (BiquadFilter::Coefficients) * kSweepChunk];
        auto* const swept = reinterpret_cast<BiquadFilter::Coefficients*> (sweptStorage);
        const int done = sweeps ? filter.sweep (how.lfoToCutoff ? cutoffs.data() : nullptr, swept, n) : 0;

        if (done > 0)
        {
            const auto* const sets = std::launder (swept);
            const ChunkInputs in { sets, gain, mainGain, subGain, amp, lfo, lfoLength, left, right, i, i + done };
            if (tables && ! how.lfoToVolume)
                right != nullptr ? runFilterChunk<true, false, true> (main, sub, memory, in)
                                 : runFilterChunk<true, false, false> (main, sub, memory, in);
            else if (subSharesMain)
                runFilterChunk<false, true, true> (main, main, memory, in, how.lfoToVolume);
            else
                runFilterChunk<false, false, true> (main, sub, memory, in, how.lfoToVolume);
            i += done;
            coefficients = *std::launder (swept + done - 1);
            moving = filter.isRamping();
            requested = false;
        }
        else
        {
            // A type handed in (or one the sweep does not serve): this sample as the full loop has it.
            float x = 0.0f;
            x += main.next() * gain * mainGain;
            x += (subSharesMain ? main.next() : sub.next()) * gain * subGain;
            const float lfoValue = i < lfoLength ? lfo[i] : 0.0f;
            if (how.lfoToVolume)
            {
                x = x * (1.0f + lfoValue) / 2.0f;
            }
            else if (how.lfoToCutoff)
            {
                filter.setCutoff (static_cast<double> (cutoffOf (lfoValue)));
                requested = true;
            }
            x *= amp;

            if (requested)
            {
                filter.takeOverRequests();
                coefficients = filter.getCoefficients();
                moving = filter.isRamping();
                requested = false;
            }
            if (moving)
            {
                filter.stepRamps();
                coefficients = filter.getCoefficients();
                moving = filter.isRamping();
            }
            const auto y = static_cast<float> (BiquadFilter::process (coefficients, memory, static_cast<double> (x)));
            left[i] += y;
            if (right != nullptr)
                right[i] += y;
            ++i;
        }

        // The filter came to rest: the steady road takes the rest of the stretch.
        if (! moving && ! how.lfoToCutoff)
        {
            to = i;
            break;
        }
    }

    c = coefficients;
    request = requested;
    ramping = moving;
    cutoffFollower = follower;
    return { main, sub, memory, to };
}

// Audio thread: Cursor::next for a cursor on a plain table (the same sample and the same state).
[[gnu::always_inline]] static inline float nextTableSample (Lfo2::Cursor& c) noexcept
{
    return c.nextOf<Lfo2::Cursor::Kind::table>();
}

// Audio thread, allocation-free: the second pass of renderFilterMoving over samples in.from to
// in.to, each with its own coefficients. kTables: both cursors on plain tables (and no LFO on
// volume); kShared: the sub-oscillator's samples come from the main cursor (sub is main);
// kStereo: right may be written (it is tested per sample).
template <bool kTables, bool kShared, bool kStereo>
void OscillatorVoice2::runFilterChunk (Lfo2::Cursor& main, Lfo2::Cursor& sub, BiquadFilter::LaneState& memory,
                                       const ChunkInputs& in, bool lfoToVolume) noexcept
{
    Lfo2::Cursor m = main, u = sub;
    BiquadFilter::LaneState state = memory;
    const BiquadFilter::Coefficients* c = in.sets;
    for (int s = in.from; s < in.to; ++s, ++c)
    {
        float x = 0.0f;
        if constexpr (kTables)
        {
            x += nextTableSample (m) * in.gain * in.mainGain;
            x += nextTableSample (u) * in.gain * in.subGain;
        }
        else
        {
            x += m.next() * in.gain * in.mainGain;
            x += (kShared ? m.next() : u.next()) * in.gain * in.subGain;
            if (lfoToVolume)
            {
                const float lfoValue = s < in.lfoLength ? in.lfo[s] : 0.0f;
                x = x * (1.0f + lfoValue) / 2.0f;
            }
        }
        x *= in.amp;
        const auto y = static_cast<float> (BiquadFilter::process (*c, state, static_cast<double> (x)));
        in.left[s] += y;
        if (kStereo && in.right != nullptr)
            in.right[s] += y;
    }
    main = m;
    if constexpr (! kShared)
        sub = u;
    memory = state;
}

// Audio thread: true when both oscillators play their own table or custom wave (no long-table
// player, whose frequency follows oscillator 0, and no silence).
bool OscillatorVoice2::plainRuns (const OscillatorRun& main, const OscillatorRun& sub, bool subSharesMain) noexcept
{
    return ! subSharesMain && main.source != nullptr && ! main.longTable && sub.source != nullptr && ! sub.longTable;
}

// Audio thread: the source and a cursor for one oscillator's engine wave. Waves 10, 11, 15 and 17
// play on the long-table player of their own, whose frequency follows oscillator 0.
OscillatorVoice2::OscillatorRun OscillatorVoice2::beginRun (int oscillator, int engineWave)
{
    const auto& info = WaveNumbering::getWaveInfo (engineWave);
    auto& osc = oscillators[static_cast<size_t> (oscillator)];
    OscillatorRun run;
    switch (info.source)
    {
        case WaveNumbering::Source::table:
            run.source = &osc;
            run.cursor = osc.beginTableCursor (info.slot);
            break;
        case WaveNumbering::Source::longTable:
            run.source = &longTablePlayers[static_cast<size_t> (info.player)];
            run.longTable = true;
            run.source->setFrequency (oscillators[kMainOscillator].getFrequency()); // it follows oscillator 0
            run.cursor = run.source->beginLongTableCursor (info.slot, static_cast<float> (info.loopLength));
            break;
        case WaveNumbering::Source::custom:
            run.source = &osc;
            run.cursor = osc.beginCustomCursor (info.slot);
            break;
        case WaveNumbering::Source::silence: break;
    }
    return run;
}

// Audio thread. When both oscillators play the same long table they step one player, the main
// oscillator first; the sub-oscillator's run then stays empty.
void OscillatorVoice2::beginRuns (OscillatorRun& main, OscillatorRun& sub, bool& subSharesMain, int mainWave, int subWave)
{
    main = beginRun (kMainOscillator, mainWave);
    const auto& subInfo = WaveNumbering::getWaveInfo (subWave);
    subSharesMain = main.longTable && subInfo.source == WaveNumbering::Source::longTable
                    && main.source == &longTablePlayers[static_cast<size_t> (subInfo.player)];
    sub = subSharesMain ? OscillatorRun {} : beginRun (kSubOscillator, subWave);
}

void OscillatorVoice2::endRun (OscillatorRun& run) noexcept
{
    if (run.source != nullptr)
        run.source->endCursor (run.cursor);
    run = {};
}

// Audio thread, at each step boundary: the lanes that are on apply the new step.
unsigned OscillatorVoice2::advanceStep()
{
    // The step wraps when it reaches or passes the count, so a count lowered during a note, or
    // one outside 1 to 8, never walks past the lanes.
    const int count = std::clamp (stepCount.load (relaxed), 1, kMaxStepCount);
    int step = currentStep.load (relaxed) + 1;
    if (step >= count || step < 0)
        step = 0;
    currentStep.store (step, relaxed);
    const auto s = static_cast<size_t> (step);
    unsigned changed = 0;

    if (pitchLaneOn.load (relaxed))
    {
        stepPitch.store (pitchSteps[s].load (relaxed), relaxed);
        changed |= kStepPitch;
    }
    if (cutoffLaneOn.load (relaxed))
    {
        filter.setCutoff (static_cast<double> (cutoffSteps[s].load (relaxed)));
        changed |= kStepFilter;
    }
    if (resonanceLaneOn.load (relaxed))
    {
        filter.setQSetting (std::clamp (static_cast<double> (resonanceSteps[s].load (relaxed)), kLowestQ, kHighestQ));
        changed |= kStepFilter;
    }
    if (volumeLaneOn.load (relaxed))
    {
        voiceGain.store (volumeSteps[s].load (relaxed), relaxed);
        changed |= kStepGain;
    }
    if (waveLaneOn.load (relaxed))
    {
        waveform[kMainOscillator].store (waveSteps[s].load (relaxed), relaxed);
        changed |= kStepWave;
    }
    if (glideLaneOn.load (relaxed))
    {
        // Glide from the previous step's pitch to this one within the step.
        const float glideValue = glideSteps[s].load (relaxed);
        glideTime.store (glideValue, relaxed);
        glideStartNote[kMainOscillator].store (static_cast<int> (oscillator0Pitch), relaxed);
        glideEnvelope.setAttackTime (kGlideSecondsPerUnit * glideValue * static_cast<float> (currentSampleRate()));
        glideEnvelope.start();
        changed |= kStepGlide;
    }
    return changed;
}

// The settings behind one oscillator's pitch (any thread may have written them).
OscillatorVoice2::PitchInputs OscillatorVoice2::readPitchInputs (int oscillator) const noexcept
{
    const auto k = static_cast<size_t> (oscillator);
    PitchInputs in;
    in.coarse = coarseTune[k].load (relaxed);
    in.base = static_cast<float> (noteNumber) + in.coarse + fineTune[k].load (relaxed)
              + static_cast<float> (stepPitch.load (relaxed)) + transpose.load (relaxed);
    in.glideFrom = glideStartNote[0].load (relaxed);
    in.bendOffset = pitchBend * static_cast<float> (pitchBend > 0.0f ? bendUpRange.load (relaxed) : bendDownRange.load (relaxed));
    return in;
}

// Audio thread: the one pitch formula behind every frequency the oscillators get.
void OscillatorVoice2::updateOscillatorPitch (int oscillator)
{
    if (! isTunedOscillator (oscillator))
        return;
    applyPitch (oscillator, readPitchInputs (oscillator), modulationPitch, glideTime.load (relaxed) > 0.0f);
}

void OscillatorVoice2::applyPitch (int oscillator, PitchInputs in, float modulation, bool glideOn)
{
    float c = in.base;
    currentPitch = c;
    if (oscillator == kMainOscillator)
        oscillator0Pitch = c;

    if (glideOn && in.glideFrom > 0)
    {
        if (glideRamp > kGlideSnap)
            glideRamp = 1.0f;
        // Each oscillator glides from the start note plus its own coarse tuning. (Comparing the
        // pitch with the bare start note would leave a tuned oscillator that lands on the start
        // note without its glide while the main oscillator glides.)
        float start = static_cast<float> (in.glideFrom);
        if (oscillator != kMainOscillator)
            start += in.coarse;
        if (c != start)
            c = start + (c - start) * glideRamp;
    }

    if (modulation != 0.0f)
        c += modulation;
    if (pitchBend != 0.0f)
        c += in.bendOffset;

    currentPitch = c;
    setPitchFrequency (oscillator, c);
}

// Audio thread: f = 440 x 2^((pitch - 81) / 12) with the pitch held to notes 1 to 127. The
// long-table players take oscillator 0's frequency when they next play. The frequency comes from
// FastMath::pitchFrequency, which gives every float pitch in that range the very float frequency
// that std::exp2 gives (tests/engine/FastMathTest.cpp checks each one) at a fraction of its cost:
// under an LFO on pitch it runs once per sample and oscillator.
void OscillatorVoice2::setPitchFrequency (int oscillator, float pitch)
{
    const auto k = static_cast<size_t> (oscillator);
    if (pitch == lastPitch[k])
    {
        frequency = lastPitchFrequency[k];
        return;
    }
    frequency = FastMath::pitchFrequency (std::clamp (pitch, kLowestPitch, kHighestPitch));
    lastPitch[k] = pitch;
    lastPitchFrequency[k] = frequency;
    oscillators[k].setFrequency (static_cast<float> (frequency));
}

// Audio thread: work that other threads asked for.
void OscillatorVoice2::takeOverHandedWork()
{
    // A plain load first keeps the common case (nothing handed over) free of a locked exchange.
    if (handOver.load (relaxed) == 0)
        return;
    const unsigned work = handOver.exchange (0, std::memory_order_acquire);

    if ((work & kRecomputeMainPitch) != 0)
        updateOscillatorPitch (kMainOscillator);
    if ((work & kRecomputeSubPitch) != 0)
        updateOscillatorPitch (kSubOscillator);
}

void OscillatorVoice2::requestPitchRecomputation (int oscillator)
{
    // Only the two sounding oscillators have a pitch worth recomputing.
    if (oscillator == kMainOscillator)
        handOver.fetch_or (kRecomputeMainPitch, std::memory_order_release);
    else if (oscillator == kSubOscillator)
        handOver.fetch_or (kRecomputeSubPitch, std::memory_order_release);
}

//==================================================================================================
void OscillatorVoice2::prepare (double sampleRate, int maximumBlockSize)
{
    setCurrentPlaybackSampleRate (sampleRate);
    voiceSampleRate.store (sampleRate, relaxed);

    filter.setType (filterMode.load (relaxed) != 0 ? BiquadFilter::highPass : BiquadFilter::lowPass);
    filter.prepare (sampleRate, kFilterRampSeconds);

    setAttack (envelopeSettings[0].load (relaxed));
    setDecay (envelopeSettings[1].load (relaxed));
    setSustain (envelopeSettings[2].load (relaxed));
    setRelease (envelopeSettings[3].load (relaxed));
    setPitchAttack (envelopeSettings[4].load (relaxed));
    setPitchDecay (envelopeSettings[5].load (relaxed));
    setPitchSustain (envelopeSettings[6].load (relaxed));
    setPitchRelease (envelopeSettings[7].load (relaxed));
    setGlide (glideTime.load (relaxed));

    setUpOscillators();

    modulationBuffer.setSize (1, std::max (1, maximumBlockSize));
    modulationBuffer.clear();
    shareModulationInput (nullptr, 0); // the block it pointed at may go with the caller's prepare
}

void OscillatorVoice2::setUpOscillators()
{
    oscillatorCount.store (2, relaxed);
    const double rate = currentSampleRate();
    oscillators[kMainOscillator].setSampleRate (rate);
    oscillators[kSubOscillator].setSampleRate (rate);
    for (auto& player : longTablePlayers)
        player.setSampleRate (rate);
    setWaveform (kSubOscillatorWave, kSubOscillator);
    setFineTune (kSubOscillator, 0.5f);
}

// Audio thread.
void OscillatorVoice2::setModulationInput (const float* values, int numSamples)
{
    if (numSamples <= 0 || values == nullptr)
        return;
    sharedModulation = nullptr;
    sharedModulationLength = 0;
    if (modulationBuffer.getNumChannels() < 1 || modulationBuffer.getNumSamples() < numSamples)
        modulationBuffer.setSize (1, numSamples, false, false, true);
    modulationBuffer.copyFrom (0, 0, values, numSamples);
}

// Audio thread.
void OscillatorVoice2::shareModulationInput (const float* values, int numSamples) noexcept
{
    sharedModulation = numSamples > 0 ? values : nullptr;
    sharedModulationLength = sharedModulation != nullptr ? numSamples : 0;
}

//==================================================================================================
void OscillatorVoice2::setWaveform (int engineWave, int oscillator)
{
    if (! isTunedOscillator (oscillator))
        return;
    const juce::ScopedLock lock (voiceLock);
    waveform[static_cast<size_t> (oscillator)].store (engineWave, relaxed);
    baseWaveform[static_cast<size_t> (oscillator)].store (engineWave, relaxed);
    requestPitchRecomputation (oscillator);
}

void OscillatorVoice2::setTune (int oscillator, float x)
{
    if (! isTunedOscillator (oscillator))
        return;
    const float semitones = (x - 0.5f) * 2.0f * static_cast<float> (coarseRange.load (relaxed)) * 12.0f;
    // The same tuning again asks for nothing: a pending request for both pitches stays.
    if (coarseTune[static_cast<size_t> (oscillator)].exchange (std::trunc (semitones), relaxed) == std::trunc (semitones))
        return;
    pendingPitchUpdate.store (oscillator, relaxed);
}

void OscillatorVoice2::setFineTune (int oscillator, float x)
{
    if (! isTunedOscillator (oscillator))
        return;
    if (fineTune[static_cast<size_t> (oscillator)].exchange (x - 0.5f, relaxed) == x - 0.5f)
        return; // the same tuning again asks for nothing
    pendingPitchUpdate.store (oscillator, relaxed);
}

void OscillatorVoice2::setOscillatorVolume (int oscillator, float x)
{
    if (! isTunedOscillator (oscillator))
        return;
    oscillatorGain[static_cast<size_t> (oscillator)].store (x * x * kOscillatorVolumeGain, relaxed);
}

void OscillatorVoice2::setAttack (float x)
{
    envelopeSettings[0].store (x, relaxed);
    ampEnvelope.setAttackTime (attackSeconds (x) * static_cast<float> (currentSampleRate()));
}

void OscillatorVoice2::setDecay (float x)
{
    envelopeSettings[1].store (x, relaxed);
    ampEnvelope.setDecayTime (kDecayReleaseSeconds * x * static_cast<float> (currentSampleRate()));
}

void OscillatorVoice2::setSustain (float x)
{
    envelopeSettings[2].store (x, relaxed);
    ampEnvelope.setSustainLevel (x);
}

void OscillatorVoice2::setRelease (float x)
{
    envelopeSettings[3].store (x, relaxed);
    ampEnvelope.setReleaseTime (kDecayReleaseSeconds * x * static_cast<float> (currentSampleRate()));
}

void OscillatorVoice2::setPitchAttack (float x)
{
    envelopeSettings[4].store (x, relaxed);
    pitchEnvelope.setAttackTime (attackSeconds (x) * static_cast<float> (currentSampleRate()));
}

void OscillatorVoice2::setPitchDecay (float x)
{
    envelopeSettings[5].store (x, relaxed);
    pitchEnvelope.setDecayTime (kDecayReleaseSeconds * x * static_cast<float> (currentSampleRate()));
}

void OscillatorVoice2::setPitchSustain (float x)
{
    envelopeSettings[6].store (x, relaxed);
    pitchEnvelope.setSustainLevel (x);
}

void OscillatorVoice2::setPitchRelease (float x)
{
    envelopeSettings[7].store (x, relaxed);
    pitchEnvelope.setReleaseTime (kDecayReleaseSeconds * x * static_cast<float> (currentSampleRate()));
}

void OscillatorVoice2::setPitchEnvelopeAmount (float semitones)
{
    pitchEnvelopeAmount.store (semitones, relaxed);
}

void OscillatorVoice2::setGlide (float x)
{
    baseGlide.store (x, relaxed);
    glideTime.store (x, relaxed);
    glideEnvelope.setAttackTime (kGlideSecondsPerUnit * x * static_cast<float> (currentSampleRate()));
    glideEnvelope.setDecayTime (0.0f);
    glideEnvelope.setSustainLevel (1.0f);
    glideEnvelope.setReleaseTime (0.0f);
}

bool OscillatorVoice2::isGlideEnabled() const noexcept
{
    return glideTime.load (relaxed) > 0.0f;
}

void OscillatorVoice2::setGlideStartNote (int note)
{
    const int count = std::clamp (oscillatorCount.load (relaxed), 0, kTunedOscillators);
    for (int k = 0; k < count; ++k)
        glideStartNote[static_cast<size_t> (k)].store (note, relaxed);
}

void OscillatorVoice2::setVelocitySensitive (bool shouldBeSensitive)
{
    velocitySensitive.store (shouldBeSensitive, relaxed);
}

void OscillatorVoice2::setCutoff (float hz)
{
    // The filter raises the cutoff to 1 Hz, holds it at its limit and ramps there.
    filter.setCutoff (static_cast<double> (hz));
    baseCutoff.store (hz, relaxed);
    cutoffPosition.store (hz <= 0.0f ? 0.0f : (std::log (hz) - kLnLowestCutoff) / kLnCutoffSpan, relaxed);
}

void OscillatorVoice2::setResonance (float q)
{
    filter.setQSetting (std::clamp (static_cast<double> (q), kLowestQ, kHighestQ));
    baseResonance.store (q, relaxed);
}

void OscillatorVoice2::setFilterMode (int mode)
{
    filterMode.store (mode, relaxed);
    filter.setType (mode != 0 ? BiquadFilter::highPass : BiquadFilter::lowPass);
}

void OscillatorVoice2::setLfoAmount (float amount)
{
    lfoAmount.store (amount, relaxed);
    if (amount == 0.0f)
    {
        pendingPitchUpdate.store (kBothOscillatorsPitchUpdate, relaxed);
        pitchDirty.store (true, relaxed);
    }
}

void OscillatorVoice2::setLaneOn (SequencerLane lane, bool shouldBeOn)
{
    switch (lane)
    {
        case SequencerLane::pitch:
            pitchLaneOn.store (shouldBeOn, relaxed);
            if (! shouldBeOn)
            {
                stepPitch.store (0, relaxed);
                requestPitchRecomputation (kMainOscillator);
                requestPitchRecomputation (kSubOscillator);
            }
            break;
        case SequencerLane::volume:
            volumeLaneOn.store (shouldBeOn, relaxed);
            if (! shouldBeOn)
            {
                const double gain = velocitySensitive.load (relaxed)
                                        ? kRestoredVolumeGain * static_cast<double> (velocity.load (relaxed))
                                        : kRestoredVolumeGain;
                voiceGain.store (static_cast<float> (gain), relaxed);
            }
            break;
        case SequencerLane::cutoff:
            cutoffLaneOn.store (shouldBeOn, relaxed);
            if (! shouldBeOn)
                setCutoff (baseCutoff.load (relaxed));
            break;
        case SequencerLane::resonance:
            resonanceLaneOn.store (shouldBeOn, relaxed);
            if (! shouldBeOn)
                setResonance (baseResonance.load (relaxed));
            break;
        case SequencerLane::waveform:
            waveLaneOn.store (shouldBeOn, relaxed);
            if (! shouldBeOn)
                setWaveform (baseWaveform[kMainOscillator].load (relaxed), kMainOscillator);
            break;
        case SequencerLane::glide:
            glideLaneOn.store (shouldBeOn, relaxed);
            if (! shouldBeOn)
                setGlide (baseGlide.load (relaxed));
            break;
    }
}

void OscillatorVoice2::setCustomWaveValue (int wave, int step, float value)
{
    if (wave < 0 || wave >= kCustomWaveCount || step < 0 || step >= kCustomWaveSteps)
        return;
    oscillators[kMainOscillator].customWaves[wave][step].store (value, relaxed);
}

void OscillatorVoice2::setCustomWaves (const CustomWaveTable& table) noexcept
{
    auto& osc = oscillators[kMainOscillator];
    for (int w = 0; w < kCustomWaveCount; ++w)
        for (int i = 0; i < kCustomWaveSteps; ++i)
            osc.customWaves[w][i].store (table[(size_t) w][(size_t) i], relaxed);
}

float OscillatorVoice2::getCustomWaveValue (int wave, int step) const
{
    if (wave < 0 || wave >= kCustomWaveCount || step < 0 || step >= kCustomWaveSteps)
        return 0.0f;
    return oscillators[kMainOscillator].customWaves[wave][step].load (relaxed);
}

// Audio thread (processor, once per block).
void OscillatorVoice2::updateStepLength (double tempo, float stepRatio, double sampleRate)
{
    const auto tempoValue = static_cast<float> (tempo);
    if (tempoValue == stepTimingCache.tempo && stepRatio == stepTimingCache.stepRatio
        && sampleRate == stepTimingCache.sampleRate)
        return;
    stepTimingCache = { tempoValue, stepRatio, sampleRate };

    if (! (tempo > 0.0) || ! (sampleRate > 0.0) || ! (stepRatio > 0.0f))
        return; // no step length from a tempo, rate or sample rate that is not positive
    const double samples = static_cast<double> (static_cast<float> (kBarMillisecondsTimesTempo / tempo) * stepRatio)
                           * (sampleRate / kMillisecondsPerSecond);
    stepLength.store (static_cast<int> (std::clamp (samples, 1.0, static_cast<double> (std::numeric_limits<int>::max()))), relaxed);
}

} // namespace VantrelOrbel
