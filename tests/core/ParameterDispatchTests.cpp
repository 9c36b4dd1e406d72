// GoogleTest first: the X11 headers that the framework pulls in define macros such as None.
#include <gtest/gtest.h>

#include "core/OrbelParameter.h"
#include "core/ZaplingAudioProcessor.h"

#include "engine/OscillatorVoice2.h"
#include "tests/core/RenderTestSupport.h"

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

using Parameter = ZaplingAudioProcessor::OrbelParameter;
using Voice = VantrelOrbel::OscillatorVoice2;

namespace
{
// GoogleTest builds a new fixture for each test, so each starts with a processor at its initial
// values. It is not prepared for playback; tests that need a sample rate set it themselves.
struct DispatchFixture : ::testing::Test
{
    std::unique_ptr<ZaplingAudioProcessor> processor = std::make_unique<ZaplingAudioProcessor>();

    Parameter& param (int index) { return *processor->parameters[(size_t) index]; }

    // Aborts instead of using ASSERT_TRUE, because GoogleTest's fatal assertions only work in
    // functions that return void.
    Voice& voice (int index)
    {
        auto* v = dynamic_cast<Voice*> (processor->synth->getVoice (index));
        if (v == nullptr)
            std::abort(); // every voice of the processor is an OscillatorVoice2
        return *v;
    }
};

/** The voice settings that parameters reach, as one list of numbers. */
std::vector<double> settingsOf (const Voice& v)
{
    // Everything is turned into double so that two voices, or one voice at two moments, compare
    // with a single ==. Only what is listed here is noticed by such a comparison, so a new voice
    // setting reached by a parameter has to be added.
    std::vector<double> s;
    for (const auto& e : v.envelopeSettings)
        s.push_back (e.load());
    for (int osc : { Voice::kMainOscillator, Voice::kSubOscillator })
    {
        s.push_back (v.oscillatorGain[(size_t) osc].load());
        s.push_back (v.fineTune[(size_t) osc].load());
        s.push_back (v.coarseTune[(size_t) osc].load());
        s.push_back (v.waveform[(size_t) osc].load());
        s.push_back (v.baseWaveform[(size_t) osc].load());
    }
    // The two pitch-update markers are included as well, so a setter that merely asks for a new
    // pitch also counts as a change.
    for (double value : { (double) v.pitchEnvelopeAmount.load(), (double) v.glideTime.load(), (double) v.baseGlide.load(),
                          (double) v.baseCutoff.load(), (double) v.cutoffPosition.load(), (double) v.baseResonance.load(),
                          (double) v.filterMode.load(), (double) v.lfoDestination.load(), (double) v.lfoAmount.load(),
                          (double) v.pendingPitchUpdate.load(), (double) v.pitchDirty.load() })
        s.push_back (value);
    return s;
}

TEST_F (DispatchFixture, OscWaveBandsSelectTheWaveAndItsDisplayNumber)
{
    // The same value gives two numbers that part company in the middle of the range: 0.22 selects
    // engine wave 10, which is displayed as 14, and 0.34 selects 16, displayed as 10.
    struct Case
    {
        float x;
        int engineWave, displayWave;
    };
    const std::vector<Case> cases {
        { 0.0f, 0, 0 },    { 0.03f, 0, 0 },   // 0.03f lies just below 0.03
        { 0.04f, 1, 1 },   { 0.2f, 9, 9 },    { 0.22f, 10, 14 }, { 0.24f, 11, 15 }, // 11 is "Noise"
        { 0.26f, 12, 11 }, { 0.28f, 13, 12 }, { 0.3f, 14, 13 },  { 0.32f, 15, 16 },
        { 0.34f, 16, 10 }, // "String"
        { 0.36f, 17, 17 }, { 0.5f, 17, 17 },  { 0.52f, 18, 18 }, // Custom 1
        { 0.64f, 24, 24 }, { 0.66f, 25, 25 }, { 1.0f, 25, 25 },
    };

    for (const auto& c : cases)
    {
        // Uses setValue on the parameter itself; the display number read below is a side effect of
        // this call.
        param (Parameter::OscWave).setValue (c.x);
        EXPECT_EQ (Parameter::engineWaveFor (c.x), c.engineWave) << c.x;
        EXPECT_EQ (processor->currentWaveNumber, c.displayWave) << c.x;
    }
}

// Each parameter must reach every voice through the right setter with the right value: calling that
// setter again with the expected argument then changes nothing, while the parameter did change the
// voice.
TEST_F (DispatchFixture, VoiceParametersReachEveryVoiceThroughTheirSetter)
{
    struct Case
    {
        int index;
        float x;
        std::function<void (Voice&)> expected;
    };
    // The cases run in order on one processor, and each must change the voice left by the case
    // before. That is why a parameter listed twice gets different values, and why FilterMode goes
    // to 1 before it returns to 0. Some arguments are converted: PitchAmount maps to -24 to 24
    // semitones, so 0.75 gives -24 + 48 * 0.75 = 12, and the three SubOscTune bands give 0, 0.25
    // and 0.5.
    const std::vector<Case> cases {
        { Parameter::OscWave, 0.24f, [] (Voice& v) { v.setWaveform (11, 0); } },
        { Parameter::OscWave, 0.52f, [] (Voice& v) { v.setWaveform (18, 0); } },
        { Parameter::OscFineTune, 0.8f, [] (Voice& v) { v.setFineTune (0, 0.8f); } },
        { Parameter::OscTune, 0.9f, [] (Voice& v) { v.setTune (0, 0.9f); } },
        { Parameter::OscVol, 0.3f, [] (Voice& v) { v.setOscillatorVolume (0, 0.3f); } },
        { Parameter::SubOscVol, 0.6f, [] (Voice& v) { v.setOscillatorVolume (1, 0.6f); } },
        { Parameter::SubOscTune, 0.0f, [] (Voice& v) { v.setTune (1, 0.0f); } },
        { Parameter::SubOscTune, 0.25f, [] (Voice& v) { v.setTune (1, 0.5f); } },
        { Parameter::SubOscTune, 0.15f, [] (Voice& v) { v.setTune (1, 0.25f); } },
        { Parameter::Attack, 0.3f, [] (Voice& v) { v.setAttack (0.3f); } },
        { Parameter::Decay, 0.4f, [] (Voice& v) { v.setDecay (0.4f); } },
        { Parameter::Sustain, 0.5f, [] (Voice& v) { v.setSustain (0.5f); } },
        { Parameter::Release, 0.6f, [] (Voice& v) { v.setRelease (0.6f); } },
        { Parameter::PitchAttack, 0.35f, [] (Voice& v) { v.setPitchAttack (0.35f); } },
        { Parameter::PitchDecay, 0.45f, [] (Voice& v) { v.setPitchDecay (0.45f); } },
        { Parameter::PitchSustain, 0.55f, [] (Voice& v) { v.setPitchSustain (0.55f); } },
        { Parameter::PitchRelease, 0.65f, [] (Voice& v) { v.setPitchRelease (0.65f); } },
        { Parameter::PitchAmount, 0.75f, [] (Voice& v) { v.setPitchEnvelopeAmount (12.0f); } },
        { Parameter::PitchAmount, 0.0f, [] (Voice& v) { v.setPitchEnvelopeAmount (-24.0f); } },
        { Parameter::Cutoff, 0.5f, [] (Voice& v) { v.setCutoff (Parameter::logInterpolate (0.5f, 20.0f, 20000.0f)); } },
        { Parameter::Resonance, 0.7f, [] (Voice& v) { v.setResonance (0.7f); } },
        { Parameter::FilterMode, 0.51f, [] (Voice& v) { v.setFilterMode (1); } },
        { Parameter::FilterMode, 0.5f, [] (Voice& v) { v.setFilterMode (0); } },
        { Parameter::Glide, 0.4f, [] (Voice& v) { v.setGlide (0.4f); } },
        { Parameter::LFODest, 0.35f, [] (Voice& v) { v.lfoDestination = 3; } },
        { Parameter::LFODest, 0.15f, [] (Voice& v) { v.lfoDestination = 1; } },
        { Parameter::LFOAmt, 0.7f, [] (Voice& v) { v.setLfoAmount (0.7f); } },
    };

    const int last = processor->synth->getNumVoices() - 1;
    // Fatal, because the loops below address voices up to this index.
    ASSERT_EQ (last, 63);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (Parameter::nameForIndex (c.index) + " " + juce::String (c.x));
        // Voice 0 serves as the reference; the loop below compares the others with it.
        const auto before = settingsOf (voice (0));
        param (c.index).setValue (c.x);
        const auto after = settingsOf (voice (0));
        // Without this, a parameter that did nothing could pass, as long as the voice already held
        // the expected value.
        EXPECT_NE (after, before);
        for (int v : { 0, 31, last })
        {
            EXPECT_EQ (settingsOf (voice (v)), after) << "voice " << v;
            // This really writes to the voice. The comparison after it holds only if the parameter
            // had already left the same values there.
            c.expected (voice (v));
            EXPECT_EQ (settingsOf (voice (v)), after) << "voice " << v;
        }
    }

    // An LFO amount of exactly 0 makes every voice drop the LFO's last pitch offset.
    for (int v : { 0, last })
    {
        // The cases above may have left these markers raised, so they are lowered first; otherwise
        // the check could pass without the parameter doing anything.
        voice (v).pendingPitchUpdate = Voice::kNoPitchUpdate;
        voice (v).pitchDirty = false;
    }
    param (Parameter::LFOAmt).setValue (0.0f);
    for (int v : { 0, last })
    {
        EXPECT_EQ (voice (v).lfoAmount.load(), 0.0f);
        EXPECT_EQ (voice (v).pendingPitchUpdate.load(), Voice::kBothOscillatorsPitchUpdate);
        EXPECT_TRUE (voice (v).pitchDirty.load());
    }
}

TEST_F (DispatchFixture, DelayAndBitCrusherTakeTheirValues)
{
    auto& delay = processor->delay;
    auto& crusher = processor->bitCrusher;

    struct Case
    {
        int index;
        float x;
        // Getters that return whole numbers are cast to float, so one comparison serves all the
        // cases.
        std::function<float()> read;
        float expected;
    };
    // Feedback is capped at 0.98. Delay time runs backwards, 1 - x seconds with 0.01 as the
    // shortest. Bits go from 2 to 16, so 0.5 gives 2 + 14 * 0.5 = 9, and the hold factor goes from
    // 1 to 50.
    const std::vector<Case> cases {
        { Parameter::DelayFeedback, 1.0f, [&] { return delay.getFeedback(); }, 0.98f },
        { Parameter::DelayFeedback, 0.99f, [&] { return delay.getFeedback(); }, 0.98f },
        { Parameter::DelayFeedback, 0.98f, [&] { return delay.getFeedback(); }, 0.98f }, // just above 0.98 in double
        { Parameter::DelayFeedback, 0.5f, [&] { return delay.getFeedback(); }, 0.5f },
        { Parameter::DelayWet, 0.3f, [&] { return delay.getMix(); }, 0.3f },
        { Parameter::DelayTime, 0.0f, [&] { return delay.getTime(); }, 1.0f },    // seconds
        { Parameter::DelayTime, 0.5f, [&] { return delay.getTime(); }, 0.5f },
        { Parameter::DelayTime, 1.0f, [&] { return delay.getTime(); }, 0.01f },   // the delay's shortest
        { Parameter::Bits, 0.0f, [&] { return (float) crusher.getBits(); }, 2.0f },
        { Parameter::Bits, 0.5f, [&] { return (float) crusher.getBits(); }, 9.0f },
        { Parameter::Bits, 1.0f, [&] { return (float) crusher.getBits(); }, 16.0f },
        { Parameter::SampleRate, 0.0f, [&] { return crusher.getHoldFactor(); }, 1.0f },
        { Parameter::SampleRate, 1.0f, [&] { return crusher.getHoldFactor(); }, 50.0f },
        { Parameter::LFOWave, 0.99f, [&] { return (float) crusher.getLfoWave(); }, 7.0f },
        { Parameter::LFOWave, 0.65f, [&] { return (float) crusher.getLfoWave(); }, 3.0f },
    };

    // Must come before the DelayTime cases, because only an unsynced delay takes its time directly
    // from the parameter.
    param (Parameter::DelaySync).setValue (0.0f);
    for (const auto& c : cases)
    {
        param (c.index).setValue (c.x);
        EXPECT_FLOAT_EQ (c.read(), c.expected) << Parameter::nameForIndex (c.index) << " " << c.x;
    }

    // Synced, the delay time is left to the block road.
    param (Parameter::DelayTime).setValue (0.5f);
    param (Parameter::DelaySync).setValue (1.0f);
    // The delay keeps its 0.5 seconds, and the new value is recorded only as division 9.
    param (Parameter::DelayTime).setValue (0.9f);
    EXPECT_FLOAT_EQ (delay.getTime(), 0.5f);
    EXPECT_EQ (processor->delayDivision.load(), 9);
}

TEST_F (DispatchFixture, LfoRateAmountAndDestinationReachTheLfoAndTheBitCrusher)
{
    auto& lfo = processor->globalLfo;
    auto& crusher = processor->bitCrusher;
    auto& rate = param (Parameter::LFORate);

    struct RateCase
    {
        float x;
        bool extended;
        float hz;
    };
    // The rate rises logarithmically from 0.01 Hz to 50 Hz, or to 2000 Hz in the extended range.
    // Halfway that is 0.01 * sqrt (5000), about 0.707 Hz, or 0.01 * sqrt (200000), about 4.47 Hz.
    for (const auto& c : std::vector<RateCase> { { 0.0f, false, 0.01f }, { 1.0f, false, 50.0f }, { 0.5f, false, 0.70710677f },
                                                 { 1.0f, true, 2000.0f }, { 0.5f, true, 4.472136f } })
    {
        // Set before the rate, because the range is applied when the parameter is set.
        processor->lfoRangeExtended = c.extended;
        rate.setValue (c.x);
        // The tolerance grows with the expected rate, since the cases span from 0.01 to 2000 Hz.
        EXPECT_NEAR (lfo.getRate(), c.hz, c.hz * 1e-5f) << c.x;
        EXPECT_NEAR (crusher.getLfoRate(), c.hz, c.hz * 1e-5f) << c.x;
    }

    // Synced, the rate is left to the block road; switching sync on re-applies LFORate.
    rate.setValue (0.0f);
    // The extended range is still on from the last case, but value 0 means 0.01 Hz in both ranges.
    param (Parameter::LFOSync).setValue (1.0f);
    rate.setValue (0.8f);
    EXPECT_NEAR (lfo.getRate(), 0.01f, 1e-7f);
    // The new value is still stored, although neither range turns it into a rate while synced.
    EXPECT_EQ (processor->lfoRateValue.load(), 0.8f);

    // The bit crusher's LFO moves the sample rate only while the LFO's destination is sample rate.
    struct AmountCase
    {
        int index;
        float x;
        float crusherAmount;
    };
    // A sequence, not independent cases: destination and amount carry over. The amount 0.7 set
    // while the destination is 0 reaches the crusher only when LFODest 0.35 selects sample rate,
    // and 0.6 waits in the same way until LFODest 1.0.
    const std::vector<AmountCase> amountCases {
        { Parameter::LFODest, 0.0f, 0.0f },   { Parameter::LFOAmt, 0.7f, 0.0f }, { Parameter::LFODest, 0.35f, 0.7f },
        { Parameter::LFOAmt, 0.4f, 0.4f },    { Parameter::LFODest, 0.25f, 0.0f }, { Parameter::LFOAmt, 0.6f, 0.0f },
        { Parameter::LFODest, 1.0f, 0.6f },   { Parameter::LFOAmt, 0.0f, 0.0f },
    };
    for (const auto& c : amountCases)
    {
        param (c.index).setValue (c.x);
        EXPECT_EQ (crusher.getLfoAmount(), c.crusherAmount) << Parameter::nameForIndex (c.index) << " " << c.x;
        // The global LFO follows the amount whatever the destination; only the crusher's amount
        // depends on it.
        EXPECT_EQ (lfo.getAmountTarget(), processor->lfoAmount);
    }
}

TEST_F (DispatchFixture, ListBoxBandsOfSubOscTuneLfoWaveAndLfoDestination)
{
    auto& tune = param (Parameter::SubOscTune);
    // Three bands with edges at 0.1 and 0.2; everything from 0.2 up to 1 gives state 2.
    const std::vector<std::pair<float, int>> tuneCases {
        { 0.0f, 0 }, { 0.1f, 1 }, // 0.1f lies just above 0.1
        { 0.15f, 1 }, { 0.2f, 2 }, { 0.25f, 2 }, { 1.0f, 2 },
    };
    for (const auto& [x, state] : tuneCases)
    {
        tune.setValue (x);
        EXPECT_EQ (processor->subOscTuneState, state) << x;
    }

    struct WaveCase
    {
        float x;
        int shape, listIndex;
    };
    // The shape number and the position in the list differ from 0.65 upwards: shape 3 is entry 4,
    // shape 4 is entry 5 and shape 7 is entry 3.
    const std::vector<WaveCase> waveCases {
        { 0.0f, 0, 0 }, { 0.25f, 1, 1 }, { 0.45f, 2, 2 }, { 0.65f, 3, 4 },
        { 0.85f, 4, 5 }, { 0.95f, 4, 5 }, { 0.99f, 7, 3 }, { 1.0f, 7, 3 },
    };
    for (const auto& c : waveCases)
    {
        param (Parameter::LFOWave).setValue (c.x);
        EXPECT_EQ (processor->lfoShape.load(), c.shape) << c.x;
        EXPECT_EQ (processor->lfoWaveIndex, c.listIndex) << c.x;
    }

    // Bands of 0.1, with 3 as the last destination. The edge values belong to the upper band,
    // since 0.1f, 0.2f and 0.3f each lie slightly above the decimal number they stand for.
    const std::vector<std::pair<float, int>> destinationCases {
        { 0.0f, 0 }, { 0.1f, 1 }, { 0.15f, 1 }, { 0.2f, 2 }, { 0.25f, 2 }, { 0.3f, 3 }, { 0.35f, 3 },
    };
    for (const auto& [x, destination] : destinationCases)
    {
        param (Parameter::LFODest).setValue (x);
        EXPECT_EQ (processor->lfoDestination, destination) << x;
    }
}

TEST_F (DispatchFixture, ValuesOutsideTheRangeAreStoredAndAppliedClamped)
{
    struct Case
    {
        float x;
        float stored;
        int wave, tuneState;
        bool bypassed;
    };
    // Not-a-number counts as 0 and infinity as 1. Each case also lists what the clamped value must
    // have done: 1 selects wave 25, tune state 2 and bypass on.
    const std::vector<Case> cases {
        { 1.5f, 1.0f, 25, 2, true },
        { -0.2f, 0.0f, 0, 0, false },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f, 0, 0, false },
        { std::numeric_limits<float>::infinity(), 1.0f, 25, 2, true },
    };

    for (const auto& c : cases)
    {
        // Gives every parameter the same value, so the fields checked after the loop must all
        // match that one value, and a parameter that skips clamping is named in the message.
        for (int index = 0; index < Parameter::numParameters; ++index)
        {
            param (index).setValue (c.x);
            EXPECT_EQ (param (index).getValue(), c.stored) << param (index).getName (100) << " " << c.x;
        }
        EXPECT_EQ (processor->currentWaveNumber, c.wave);
        EXPECT_EQ (processor->subOscTuneState, c.tuneState);
        EXPECT_EQ (processor->bypassed.load(), c.bypassed);
        EXPECT_EQ (processor->lfoAmount, c.stored);
        EXPECT_EQ (processor->stepperRateValue.load(), c.stored);
    }
}

// A host or a document may give -0, the 0 with the sign bit set: it is stored as 0, so that no
// envelope divides by it and turns a voice into not-a-number.
TEST_F (DispatchFixture, MinusZeroIsStoredAsZeroAndPlaysAsZero)
{
    for (int index = 0; index < Parameter::numParameters; ++index)
    {
        param (index).setValue (-0.0f);
        // Looks at the sign bit because -0.0f == 0.0f is true, so an ordinary comparison could not
        // tell them apart.
        EXPECT_FALSE (std::signbit (param (index).getValue())) << param (index).getName (100);
    }

    // The loop left every parameter at 0. Volume, sustain and cutoff are raised again so that the
    // note can be heard, while the envelope times stay at 0, where a negative zero would do its
    // harm.
    param (Parameter::OscVol).setValue (1.0f);
    param (Parameter::Sustain).setValue (1.0f);
    param (Parameter::Cutoff).setValue (1.0f);
    processor->prepareToPlay (44100.0, 256);
    const auto out = zapling::test::renderLeft (*processor, 4096, 256, 60);
    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float s) { return std::isfinite (s); }));
    // Finite samples alone could also be silence, so the peak has to rise above 0.01.
    EXPECT_GT (*std::max_element (out.begin(), out.end()), 0.01f) << "the note sounds";
}

TEST_F (DispatchFixture, SwitchesTurnOnAtHalf)
{
    // Exactly 0.5 already counts as on, unlike FilterMode, which changes only above 0.5.
    param (Parameter::Bypass).setValue (0.5f);
    EXPECT_TRUE (processor->bypassed.load());
    param (Parameter::Bypass).setValue (0.49f);
    EXPECT_FALSE (processor->bypassed.load());

    // The lower half means mono and the upper half poly.
    param (Parameter::MonoPoly).setValue (0.49f);
    EXPECT_TRUE (processor->synth->isMono());
    param (Parameter::MonoPoly).setValue (0.5f);
    EXPECT_FALSE (processor->synth->isMono());
}

TEST_F (DispatchFixture, MonoPolySwitchSilencesEveryNote)
{
    auto& synth = *processor->synth;
    // This test does not call prepareToPlay, so the synthesiser gets its sample rate directly
    // before any note starts.
    synth.setCurrentPlaybackSampleRate (44100.0);
    synth.noteOn (1, 60, 1.0f);
    synth.noteOn (1, 64, 1.0f);

    // A voice without a note reports -1, so notes from 0 upwards count as playing.
    const auto countPlaying = [&synth]
    {
        int playing = 0;
        for (int v = 0; v < synth.getNumVoices(); ++v)
            if (synth.getVoice (v)->getCurrentlyPlayingNote() >= 0)
                ++playing;
        return playing;
    };
    // Fatal, because finding no notes after the switch means nothing unless two were playing
    // before it. It also shows that the processor starts in poly mode.
    ASSERT_EQ (countPlaying(), 2);

    param (Parameter::MonoPoly).setValue (0.0f);
    EXPECT_TRUE (synth.isMono());
    EXPECT_EQ (countPlaying(), 0);
    // The list of held notes has to be emptied along with the voices, so that no key from the old
    // mode stays behind in the new one.
    EXPECT_EQ (synth.getNumHeldNotes(), 0);
    // The marker must be down again by the time setValue returns.
    EXPECT_FALSE (synth.modeSwitchInProgress.load());
}

TEST_F (DispatchFixture, AnUnchangedModeKeepsEveryNoteAlsoThroughAStateLoad)
{
    // Values inside the same half, and a state that holds the same MonoPoly, leave the notes alone;
    // only a change of mode empties the synthesiser.
    auto& synth = *processor->synth;
    synth.setCurrentPlaybackSampleRate (44100.0);
    const auto countPlaying = [&synth]
    {
        int playing = 0;
        for (int v = 0; v < synth.getNumVoices(); ++v)
            if (synth.getVoice (v)->getCurrentlyPlayingNote() >= 0)
                ++playing;
        return playing;
    };

    synth.noteOn (1, 60, 1.0f);
    synth.noteOn (1, 64, 1.0f);
    ASSERT_EQ (countPlaying(), 2);

    // Repeats the same value first, then moves within the upper half down to its edge at 0.5. None
    // of these changes the mode.
    for (const float poly : { 1.0f, 1.0f, 0.75f, 0.5f })
    {
        param (Parameter::MonoPoly).setValue (poly);
        EXPECT_EQ (countPlaying(), 2) << poly;
    }

    // Saved while MonoPoly is 0.5, so loading it back asks for the poly mode that is already set.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (countPlaying(), 2) << "a state with the same MonoPoly";
    EXPECT_FALSE (synth.isMono());

    // The counterpart to the steps above: the same two notes do disappear once the value crosses
    // into the lower half.
    param (Parameter::MonoPoly).setValue (0.2f);
    EXPECT_EQ (countPlaying(), 0) << "a change of mode";
}

TEST_F (DispatchFixture, UnchangedRateOrSyncAsksForNoLfoRestart)
{
    // A change of the LFO rate, or of the sync switch, restarts the synced LFOs at the next
    // block; the same value again must not.
    auto& rate = param (Parameter::LFORate);
    auto& sync = param (Parameter::LFOSync);
    // Reading also resets: both markers go back to rest, with -1 meaning that no restart is
    // waiting, so each call reports only what happened since the last one.
    const auto restartAsked = [this]
    {
        const bool asked = processor->restartArmed.load() || processor->restartState.load() != -1;
        processor->restartArmed = false;
        processor->restartState = -1;
        return asked;
    };

    struct Step { Parameter* parameter; float value; bool restarts; };
    // Sync compares on and off, not the raw value: going from 1.0 to 0.7 stays on and asks for
    // nothing, while 0.2 turns it off and asks again. The first step shows that a new rate asks
    // for a restart even while sync is off.
    const std::vector<Step> steps {
        { &rate, 0.3f, true },  { &rate, 0.3f, false }, { &sync, 1.0f, true },  { &sync, 1.0f, false },
        { &sync, 0.7f, false }, { &rate, 0.3f, false }, { &rate, 0.4f, true },  { &sync, 0.2f, true },
        { &sync, 0.0f, false },
    };
    // Throws away any request left from building the processor, so the first step is judged on its
    // own.
    restartAsked();
    for (size_t i = 0; i < steps.size(); ++i)
    {
        steps[i].parameter->setValue (steps[i].value);
        EXPECT_EQ (restartAsked(), steps[i].restarts) << "step " << i << ": " << steps[i].parameter->getName (20) << " "
                                                      << steps[i].value;
    }
}

TEST_F (DispatchFixture, SyncSwitchesReapplyTheTimeAndRate)
{
    auto& delaySync = param (Parameter::DelaySync);
    auto& delayTime = param (Parameter::DelayTime);

    delaySync.setValue (1.0f);
    // The ten-fold value without its fraction selects the division: 0.65 gives 6, 0.35 gives 3 and
    // 1.0 gives 10.
    delayTime.setValue (0.65f);
    EXPECT_EQ (processor->delayDivision.load(), 6);

    delaySync.setValue (0.0f);
    delayTime.setValue (0.35f); // unsynced: the division stays
    EXPECT_EQ (processor->delayDivision.load(), 6);

    // Any value in the upper half turns sync on, and 0.35 from the step before now becomes
    // division 3.
    delaySync.setValue (0.51f); // switching on applies the time set meanwhile
    EXPECT_EQ (processor->delayDivision.load(), 3);
    delayTime.setValue (1.0f);
    EXPECT_EQ (processor->delayDivision.load(), 10);

    auto& rate = param (Parameter::LFORate);
    rate.setValue (0.3f);
    EXPECT_EQ (processor->lfoRateValue.load(), 0.3f);
    EXPECT_TRUE (processor->restartArmed.load());
    EXPECT_EQ (processor->restartState.load(), 0);

    // Puts both markers back to rest, so that the checks below can only be met by the sync switch.
    processor->restartArmed = false;
    processor->restartState = -1;
    param (Parameter::LFOSync).setValue (1.0f);
    EXPECT_TRUE (processor->restartArmed.load());
    EXPECT_EQ (processor->restartState.load(), 0);
    // Switching sync on applies the rate again without altering it, neither in the processor's
    // field nor in the parameter.
    EXPECT_EQ (processor->lfoRateValue.load(), 0.3f);
    EXPECT_EQ (rate.getValue(), 0.3f);
}

TEST_F (DispatchFixture, PlainValuesReachTheirProcessorFields)
{
    // These two fields take the parameter's value unconverted, so exact comparison is right.
    param (Parameter::StepperRate).setValue (0.125f);
    EXPECT_EQ (processor->stepperRateValue.load(), 0.125f);

    param (Parameter::LFOAmt).setValue (0.7f);
    EXPECT_EQ (processor->lfoAmount, 0.7f);
}
} // namespace
