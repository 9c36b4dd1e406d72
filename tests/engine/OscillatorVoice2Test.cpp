#include "engine/OscillatorVoice2.h"
#include "engine/OscillatorSound2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <thread>
#include <vector>

using VantrelOrbel::OscillatorVoice2;
using Lane = OscillatorVoice2::SequencerLane;

namespace
{
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;

// Engine wave numbers used below.
constexpr int kCustom1 = 18;
constexpr int kCustom2 = 19;
constexpr int kFirstUnknownWave = 26;

// Frequency of a (possibly fractional) pitch: note 81 is 440 Hz.
double pitchToHz (double pitch)
{
    return 440.0 * std::pow (2.0, (pitch - 81.0) / 12.0);
}

// One voice inside the framework's synthesiser, so that note starts and stops go through the
// same path as in the product (the framework marks the voice busy or free around them).
struct VoiceRig
{
    explicit VoiceRig (double rate = kRate) : sampleRate (rate)
    {
        voice = new OscillatorVoice2();
        synth.addVoice (voice);
        juce::BigInteger allNotes;
        allNotes.setRange (0, 128, true);
        synth.addSound (new VantrelOrbel::OscillatorSound2 (allNotes));
        synth.setCurrentPlaybackSampleRate (rate);
        voice->prepare (rate, kBlock);

        // A plain, open voice: main oscillator only, instant attack, full sustain, no pitch
        // envelope, filter wide open without resonance.
        voice->setOscillatorVolume (0, 1.0f);
        voice->setOscillatorVolume (1, 0.0f);
        voice->setAttack (0.0f);
        voice->setDecay (0.0f);
        voice->setSustain (1.0f);
        voice->setRelease (0.05f);
        voice->setPitchEnvelopeAmount (0.0f);
        voice->setCutoff (20000.0f);
        voice->setResonance (0.707f);
        voice->setWaveform (kCustom1, 0);
        fillCustomWave (0, [] (int i) { return 0.75f * std::sin (juce::MathConstants<float>::twoPi * (i + 0.5f) / 32.0f); });
    }

    void fillCustomWave (int wave, const std::function<float (int)>& shape)
    {
        for (int i = 0; i < OscillatorVoice2::kCustomWaveSteps; ++i)
            voice->setCustomWaveValue (wave, i, shape (i));
    }

    void noteOn (int note, float velocity = 1.0f) { synth.noteOn (1, note, velocity); }

    // Renders n samples in blocks; returns channel 0 (channel 1 must match it).
    std::vector<float> render (int n, int blockSize = kBlock)
    {
        std::vector<float> out;
        out.reserve (static_cast<size_t> (n));
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer noMidi;
        while (n > 0)
        {
            const int count = std::min (n, blockSize);
            buffer.clear();
            synth.renderNextBlock (buffer, noMidi, 0, count);
            for (int i = 0; i < count; ++i)
            {
                EXPECT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
                out.push_back (buffer.getSample (0, i));
            }
            n -= count;
        }
        return out;
    }

    double sampleRate;
    juce::Synthesiser synth;
    OscillatorVoice2* voice = nullptr;
};

// Fundamental frequency from the rising zero crossings (linearly interpolated between samples)
// of x[from, to), by a least-squares line through the crossing times.
double measureFrequency (const std::vector<float>& x, size_t from, size_t to, double rate)
{
    std::vector<double> times;
    for (size_t i = std::max<size_t> (from, 1); i < to; ++i)
        if (x[i - 1] <= 0.0f && x[i] > 0.0f)
            times.push_back (static_cast<double> (i - 1) + x[i - 1] / (x[i - 1] - x[i]));
    if (times.size() < 3)
        return 0.0;

    const double n = static_cast<double> (times.size());
    double sumK = 0, sumT = 0, sumKK = 0, sumKT = 0;
    for (size_t k = 0; k < times.size(); ++k)
    {
        const double kk = static_cast<double> (k);
        sumK += kk;
        sumT += times[k];
        sumKK += kk * kk;
        sumKT += kk * times[k];
    }
    const double periodSamples = (n * sumKT - sumK * sumT) / (n * sumKK - sumK * sumK);
    return rate / periodSamples;
}

double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return std::sqrt (sum / static_cast<double> (to - from));
}

float peak (const std::vector<float>& x, size_t from, size_t to)
{
    float p = 0.0f;
    for (size_t i = from; i < to; ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}
} // namespace

//==================================================================================================
TEST (OscillatorVoice2, pitchFollowsNoteTuningBendAndClampsToTheNoteRange)
{
    struct Case
    {
        const char* what;
        int note;
        std::function<void (VoiceRig&)> setUp;
        double expectedHz;
        double seconds;
        double settleSeconds = 0.05;
    };
    const std::vector<Case> cases {
        { "note 81 is 440 Hz", 81, {}, 440.0, 1.0 },
        { "note 69 is 220 Hz", 69, {}, 220.0, 1.0 },
        { "note 60", 60, {}, pitchToHz (60.0), 1.0 },
        { "below note 1 is held at note 1", 0, {}, pitchToHz (1.0), 12.0 },
        { "above note 127 is held at note 127", 127,
          [] (VoiceRig& r) { r.voice->setFineTune (0, 1.0f); }, pitchToHz (127.0), 2.0 },
        { "wheel at 8192 bends nothing", 81, [] (VoiceRig& r) { r.voice->pitchWheelMoved (8192); }, 440.0, 1.0 },
        { "full bend up with range 2 is two semitones", 81,
          [] (VoiceRig& r) { r.voice->pitchWheelMoved (16383); }, pitchToHz (83.0), 1.0 },
        { "full bend down with range 5 is five semitones", 81,
          [] (VoiceRig& r) {
              r.voice->bendDownRange = 5;
              r.voice->pitchWheelMoved (0);
          },
          pitchToHz (76.0), 1.0 },
        { "coarse tune up an octave", 69, [] (VoiceRig& r) { r.voice->setTune (0, 0.75f); }, 440.0, 1.0 },
        { "fine tune a quarter tone down", 81, [] (VoiceRig& r) { r.voice->setFineTune (0, 0.25f); },
          pitchToHz (80.75), 1.0 },
        { "sub-oscillator at -12 is an octave down", 81,
          [] (VoiceRig& r) {
              r.voice->setOscillatorVolume (0, 0.0f);
              r.voice->setOscillatorVolume (1, 1.0f);
              r.voice->setTune (1, 0.25f);
          },
          220.0, 1.0 },
        { "sub-oscillator at -24 is two octaves down", 81,
          [] (VoiceRig& r) {
              r.voice->setOscillatorVolume (0, 0.0f);
              r.voice->setOscillatorVolume (1, 1.0f);
              r.voice->setTune (1, 0.0f);
          },
          110.0, 1.0 },
        { "pitch envelope settles at amount x sustain", 69,
          [] (VoiceRig& r) {
              r.voice->setPitchEnvelopeAmount (12.0f);
              r.voice->setPitchDecay (0.02f); // 0.1 s
              r.voice->setPitchSustain (0.5f);
          },
          pitchToHz (75.0), 1.0, 0.2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VoiceRig rig;
        if (c.setUp)
            c.setUp (rig);
        rig.noteOn (c.note);
        const auto n = static_cast<size_t> (c.seconds * kRate);
        const auto out = rig.render (static_cast<int> (n));
        EXPECT_NEAR (measureFrequency (out, static_cast<size_t> (c.settleSeconds * kRate), n, kRate), c.expectedHz, 0.05);
    }
}

TEST (OscillatorVoice2, tuningChangeDuringANoteTakesEffectAtTheEndOfTheBlock)
{
    VoiceRig rig;
    rig.noteOn (69);
    rig.render (kBlock);

    constexpr int kLongBlock = 8192;
    rig.voice->setTune (0, 0.75f); // +12 semitones
    const auto during = rig.render (kLongBlock, kLongBlock);
    const auto after = rig.render (kLongBlock, kLongBlock);
    EXPECT_NEAR (measureFrequency (during, 0, during.size(), kRate), 220.0, 0.5);
    EXPECT_NEAR (measureFrequency (after, 0, after.size(), kRate), 440.0, 0.5);
}

TEST (OscillatorVoice2, glideMovesEachOscillatorFromTheStartNoteToTheNote)
{
    struct Case
    {
        const char* what;
        int oscillator;
        float tune;       // setTune value: 0.5 is 0, 0.25 is -12 semitones
        int startNote;
        double startHz, endHz;
    };
    const Case cases[] {
        { "main oscillator", 0, 0.5f, 69, 220.0, 440.0 },
        { "sub-oscillator keeps its tuning below both notes", 1, 0.25f, 60, pitchToHz (48.0), 220.0 },
        // The sub-oscillator's own pitch equals the start note here; it still glides with the
        // main oscillator instead of jumping to its target.
        { "sub-oscillator tuned onto the start note", 1, 0.25f, 69, 110.0, 220.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VoiceRig rig;
        rig.voice->setOscillatorVolume (0, c.oscillator == 0 ? 1.0f : 0.0f);
        rig.voice->setOscillatorVolume (1, c.oscillator == 1 ? 1.0f : 0.0f);
        rig.voice->setTune (c.oscillator, c.tune);
        rig.voice->setGlide (0.25f); // 0.5 s
        ASSERT_TRUE (rig.voice->isGlideEnabled());
        rig.voice->setGlideStartNote (c.startNote);
        rig.noteOn (81);

        const auto out = rig.render (static_cast<int> (kRate));
        const auto at = [] (double seconds) { return static_cast<size_t> (seconds * kRate); };
        const double early = measureFrequency (out, at (0.02), at (0.1), kRate);
        const double middle = measureFrequency (out, at (0.2), at (0.3), kRate);
        EXPECT_GT (early, c.startHz);
        EXPECT_LT (early, middle);
        EXPECT_LT (middle, c.endHz);
        EXPECT_NEAR (measureFrequency (out, at (0.55), out.size(), kRate), c.endHz, 0.05);
    }
}

TEST (OscillatorVoice2, noGlideWithoutAStartNoteOrAGlideTime)
{
    for (const bool withStartNote : { false, true })
    {
        SCOPED_TRACE (withStartNote);
        VoiceRig rig;
        rig.voice->setGlide (withStartNote ? 0.0f : 0.25f);
        EXPECT_EQ (rig.voice->isGlideEnabled(), ! withStartNote);
        rig.voice->setGlideStartNote (withStartNote ? 69 : 0);
        rig.noteOn (81);
        const auto out = rig.render (static_cast<int> (0.2 * kRate));
        EXPECT_NEAR (measureFrequency (out, 0, out.size(), kRate), 440.0, 0.05);
    }
}

TEST (OscillatorVoice2, velocitySetsTheVoiceGainThroughItsCurve)
{
    struct Case
    {
        const char* what;
        int curve;
        bool sensitive;
        float velocity;
        double expectedGain;
    };
    const Case cases[] {
        { "linear", 0, true, 0.5f, 0.405 },
        { "cubed", 1, true, 0.5f, 0.10125 },
        { "square root", 2, true, 0.5f, 0.81 * std::sqrt (0.5) },
        { "linear at full velocity", 0, true, 1.0f, 0.81 },
        { "velocity off ignores velocity", 0, false, 0.5f, 0.81 },
        { "velocity off ignores the curve", 1, false, 0.2f, 0.81 },
    };

    constexpr float kLevel = 0.5f; // a constant wave: the filter passes it unchanged
    constexpr double kOscillatorGain = 0.2; // volume 1 squared times 0.2
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VoiceRig rig;
        rig.fillCustomWave (0, [] (int) { return kLevel; });
        rig.voice->velocityCurve = c.curve;
        rig.voice->setVelocitySensitive (c.sensitive);
        rig.noteOn (60, c.velocity);
        const auto out = rig.render (4096);

        EXPECT_NEAR (rig.voice->voiceGain.load(), c.expectedGain, 1e-6);
        EXPECT_NEAR (out.back(), kLevel * kOscillatorGain * c.expectedGain, 1e-5);
    }
}

TEST (OscillatorVoice2, sustainZeroFreesTheVoiceWhenTheDecayEnds)
{
    VoiceRig rig;
    rig.voice->setSustain (0.0f);
    rig.voice->setDecay (0.02f); // 0.1 s
    const int decaySamples = static_cast<int> (0.1 * kRate);

    rig.noteOn (60);
    constexpr int kSmallBlock = 16;
    int freedAt = -1;
    std::vector<float> out;
    for (int rendered = 0; rendered < 2 * decaySamples; rendered += kSmallBlock)
    {
        const auto block = rig.render (kSmallBlock, kSmallBlock);
        out.insert (out.end(), block.begin(), block.end());
        if (freedAt < 0 && ! rig.voice->isVoiceActive())
            freedAt = rendered + kSmallBlock;
    }

    ASSERT_GT (freedAt, 0) << "the voice never freed itself";
    EXPECT_GT (freedAt, decaySamples * 9 / 10);
    EXPECT_LE (freedAt, decaySamples + kSmallBlock);
    EXPECT_GT (rms (out, 0, static_cast<size_t> (decaySamples / 4)), 0.01);
    EXPECT_EQ (peak (out, static_cast<size_t> (freedAt), out.size()), 0.0f);
}

TEST (OscillatorVoice2, voiceStoppedWithoutTailOffIsFreeAtOnceButSoundsItsRelease)
{
    VoiceRig rig;
    rig.voice->setRelease (0.1f); // 0.5 s
    rig.noteOn (60);
    rig.render (4096);

    rig.synth.noteOff (1, 60, 1.0f, false);
    EXPECT_FALSE (rig.voice->isVoiceActive());

    const auto tail = rig.render (static_cast<int> (0.05 * kRate));
    EXPECT_GT (rms (tail, tail.size() - 1000, tail.size()), 0.005) << "the release still sounds";

    // Until it ends, or until the voice takes the next note.
    rig.noteOn (64);
    EXPECT_TRUE (rig.voice->isVoiceActive());
    EXPECT_EQ (rig.voice->getCurrentlyPlayingNote(), 64);
}

//==================================================================================================
namespace
{
// A square at 440 Hz through a low cutoff: the filter takes most of its level away, so an
// unfiltered or still sweeping filter shows as a much louder note.
constexpr float kLowCutoffHz = 100.0f;
// A cutoff that leaves the note about 14 dB down, with a filter onset of no more than its level.
constexpr float kQuietCutoffHz = 200.0f;

void squareWave (VoiceRig& rig)
{
    rig.fillCustomWave (0, [] (int i) { return i < 16 ? 0.75f : -0.75f; });
}

double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
}
} // namespace

TEST (OscillatorVoice2, silencingTheVoiceKeepsItsFilter)
{
    // The host's reset empties the voice at once; the next note is filtered as the first was.
    VoiceRig rig;
    squareWave (rig);
    rig.voice->setCutoff (kLowCutoffHz);
    const int length = static_cast<int> (0.2 * kRate);

    rig.noteOn (81);
    const auto before = rig.render (length);
    rig.voice->silence();
    EXPECT_FALSE (rig.voice->isVoiceActive());
    EXPECT_EQ (peak (rig.render (kBlock), 0, kBlock), 0.0f) << "silence ends the note and its release at once";

    rig.noteOn (81);
    const auto after = rig.render (length);
    const auto half = static_cast<size_t> (length / 2);
    const double change = decibels (rms (after, half, after.size()) / rms (before, half, before.size()));
    EXPECT_NEAR (change, 0.0, 0.5) << "level change of the held note after silencing the voice, dB";
}

TEST (OscillatorVoice2, filterSettingsGivenWhileSilentAreInForceFromTheNoteStart)
{
    // The cutoff moves from open to 200 Hz while nothing plays: the next note starts at 200 Hz
    // rather than sweeping down from 20 kHz over the filter's 10 ms ramp. While the voice sounds,
    // a change still ramps.
    const auto ms = [] (double m) { return static_cast<size_t> (m * kRate / 1000.0); };
    const auto play = [&] (bool openWhileSounding)
    {
        auto rig = std::make_unique<VoiceRig>();
        squareWave (*rig);
        rig->noteOn (81);
        rig->render (kBlock);
        rig->synth.noteOff (1, 81, 1.0f, true);
        rig->render (static_cast<int> (0.5 * kRate)); // the 0.25 s release ends
        EXPECT_FALSE (rig->voice->isVoiceActive());

        rig->voice->setCutoff (kQuietCutoffHz);
        rig->render (kBlock);
        rig->noteOn (81);
        auto out = rig->render (static_cast<int> (0.3 * kRate));
        if (openWhileSounding)
            rig->voice->setCutoff (20000.0f);
        const auto more = rig->render (static_cast<int> (0.05 * kRate));
        out.insert (out.end(), more.begin(), more.end());
        return out;
    };

    const auto held = play (false);
    const double start = rms (held, 0, ms (10));
    const double sustained = rms (held, ms (200), ms (300));
    std::printf ("note start vs sustained note after a cutoff change while silent: %+.1f dB\n",
                 decibels (start / sustained));
    // The filter's own onset leaves the first 10 ms about 1.5 dB up; a sweep from 20 kHz, 15 dB.
    EXPECT_LT (decibels (start / sustained), 3.0);

    // The same change while the note sounds: the output leaves the held note's gradually.
    const auto opened = play (true);
    const auto changeAt = ms (300);
    const auto difference = [&] (size_t from, size_t to)
    {
        double sum = 0.0;
        for (size_t i = changeAt + from; i < changeAt + to; ++i)
            sum += std::abs (static_cast<double> (opened[i]) - held[i]);
        return sum / static_cast<double> (to - from);
    };
    EXPECT_LT (difference (0, 8), 0.1 * difference (ms (20), ms (40)));
}

TEST (OscillatorVoice2, aNoteOnASilentVoiceStartsFromAnEmptyFilter)
{
    // A voice that has ended keeps nothing of its note: the next note sounds as on a fresh voice,
    // also when the cutoff jumped while the voice was silent. Notes of a few samples that end at
    // once (release 0), with the cutoff between the two ends of its scale from one note to the
    // next, must stay as loud as one such note: a memory carried from one note into the next
    // note's coefficients would grow from note to note.
    const auto setUp = [] (VoiceRig& rig)
    {
        rig.fillCustomWave (0, [] (int) { return 0.75f; }); // constant: the oscillator's phase plays no part
        rig.voice->setRelease (0.0f);
    };
    constexpr int kNoteSamples = 3;
    constexpr int kNotes = 2000;

    VoiceRig fresh;
    setUp (fresh);
    fresh.voice->setCutoff (20000.0f);
    fresh.noteOn (60);
    const auto expected = fresh.render (kNoteSamples);
    ASSERT_GT (peak (expected, 0, expected.size()), 0.01f);

    VoiceRig rig;
    setUp (rig);
    float loudest = 0.0f;
    std::vector<float> last;
    for (int k = 0; k < kNotes; ++k)
    {
        rig.voice->setCutoff (k % 2 == 0 ? 20000.0f : 20.0f);
        rig.noteOn (60);
        last = rig.render (kNoteSamples, kNoteSamples);
        rig.synth.noteOff (1, 60, 1.0f, true);
        const auto end = rig.render (2, 2);
        ASSERT_FALSE (rig.voice->isVoiceActive());
        const float p = std::max (peak (last, 0, last.size()), peak (end, 0, end.size()));
        loudest = std::isfinite (p) ? std::max (loudest, p) : p;
        if (! (loudest < 1.0f))
            break; // a runaway: the rest would only repeat it
        if (k == kNotes - 2)
        {
            for (int i = 0; i < kNoteSamples; ++i)
                EXPECT_EQ (last[(size_t) i], expected[(size_t) i]) << "sample " << i << " of a note after " << k << " notes";
        }
    }
    EXPECT_LE (loudest, peak (expected, 0, expected.size())) << "the loudest sample of " << kNotes << " short notes";
}

TEST (OscillatorVoice2, voiceReleasedWithTailOffFreesItselfWhenTheReleaseEnds)
{
    VoiceRig rig;
    rig.voice->setRelease (0.02f); // 0.1 s
    rig.noteOn (60);
    rig.render (4096);

    rig.synth.noteOff (1, 60, 1.0f, true);
    EXPECT_TRUE (rig.voice->isVoiceActive());
    rig.render (static_cast<int> (0.05 * kRate));
    EXPECT_TRUE (rig.voice->isVoiceActive());
    rig.render (static_cast<int> (0.1 * kRate));
    EXPECT_FALSE (rig.voice->isVoiceActive());
}

//==================================================================================================
TEST (OscillatorVoice2, everyWaveRendersBoundedAudioAndUnknownWavesAreSilent)
{
    std::mt19937 random (20261217u);
    std::uniform_real_distribution<float> point (-0.75f, 0.75f);

    for (int wave = 0; wave <= kFirstUnknownWave; ++wave)
    {
        SCOPED_TRACE (wave);
        VoiceRig rig;
        for (int w = 0; w < OscillatorVoice2::kCustomWaveCount; ++w)
            rig.fillCustomWave (w, [&] (int) { return point (random); });
        rig.voice->setWaveform (wave, 0);
        rig.noteOn (60);
        const auto out = rig.render (static_cast<int> (0.5 * kRate));

        for (const float x : out)
            ASSERT_TRUE (std::isfinite (x));
        EXPECT_LE (peak (out, 0, out.size()), 1.0f);
        if (wave < kFirstUnknownWave)
        {
            EXPECT_GT (rms (out, 0, out.size()), 0.005);
        }
        else
        {
            EXPECT_EQ (peak (out, 0, out.size()), 0.0f);
        }
    }
}

TEST (OscillatorVoice2, lfoMovesPitchOrVolumeFromTheModulationBuffer)
{
    struct Case
    {
        const char* what;
        int destination;
        float amount;
        float lfoValue;
        double expectedHz;     // 0: not checked
        double expectedLevel;  // of a constant wave of 0.5; 0: not checked
    };
    constexpr double kFullLevel = 0.5 * 0.2 * 0.81;
    const Case cases[] {
        { "pitch: one semitone per unit", 0, 1.0f, 1.0f, pitchToHz (82.0), 0.0 },
        { "pitch: amount 0 leaves the pitch alone", 0, 0.0f, 1.0f, 440.0, 0.0 },
        { "volume: value 0 halves", 1, 1.0f, 0.0f, 0.0, kFullLevel / 2.0 },
        { "volume: amount 0 still halves", 1, 0.0f, 0.0f, 0.0, kFullLevel / 2.0 },
        { "volume: value 1 is full level", 1, 1.0f, 1.0f, 0.0, kFullLevel },
        { "volume: value -0.5 is a quarter", 1, 1.0f, -0.5f, 0.0, kFullLevel / 4.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VoiceRig rig;
        if (c.expectedLevel > 0.0)
            rig.fillCustomWave (0, [] (int) { return 0.5f; });
        rig.voice->lfoDestination = c.destination;
        rig.voice->setLfoAmount (c.amount);
        const std::vector<float> lfo (kBlock, c.lfoValue);
        rig.voice->setModulationInput (lfo.data(), kBlock);

        rig.noteOn (81);
        const auto out = rig.render (static_cast<int> (kRate));
        if (c.expectedHz > 0.0)
        {
            EXPECT_NEAR (measureFrequency (out, 2000, out.size(), kRate), c.expectedHz, 0.05);
        }
        if (c.expectedLevel > 0.0)
        {
            EXPECT_NEAR (out.back(), c.expectedLevel, 1e-5);
        }
    }
}

TEST (OscillatorVoice2, aFilterMemoryThatTurnedNonFiniteIsEmptiedAtTheEndOfItsBlock)
{
    // A value gone wrong upstream (here a NaN in the LFO's block, on volume) spoils the rest of the
    // block it arrives in. The voice empties its filter's memory at that block's end and its note
    // plays on as before from the next block, instead of sounding NaN until the note ends.
    VoiceRig rig;
    rig.voice->lfoDestination = 1;
    std::vector<float> lfo (kBlock, 1.0f); // full level
    rig.voice->setModulationInput (lfo.data(), kBlock);
    rig.noteOn (81);
    const auto before = rig.render (4 * kBlock);

    // Blocks rendered without the rig's channel comparison, which NaN fails.
    const auto renderBlocks = [&rig] (int blocks)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer noMidi;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            rig.synth.renderNextBlock (buffer, noMidi, 0, kBlock);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + kBlock);
        }
        return out;
    };

    lfo[100] = std::numeric_limits<float>::quiet_NaN();
    rig.voice->setModulationInput (lfo.data(), kBlock);
    ASSERT_FALSE (std::isfinite (renderBlocks (1).back())) << "the NaN reaches the filter";

    lfo[100] = 1.0f;
    rig.voice->setModulationInput (lfo.data(), kBlock);
    const auto after = renderBlocks (4);
    const auto nonFinite = std::count_if (after.begin(), after.end(), [] (float x) { return ! std::isfinite (x); });
    ASSERT_EQ (nonFinite, 0) << "non-finite samples in the blocks after";
    EXPECT_NEAR (rms (after, kBlock, after.size()), rms (before, kBlock, before.size()), 1.0e-3);
}

TEST (OscillatorVoice2, stretchesUnderAnLfoOnPitchRenderTheBitsOfTheSampleBySampleRoad)
{
    // A voice whose step clock ticks every sample (no lane on, so the steps change nothing) takes
    // the full sample-by-sample road; one with long steps renders the same samples as stretches.
    // Both must give the same bits and end with the same pitch state: table and custom waves, a
    // tuned sub-oscillator, a bend, resonance, an LFO that moves the pitch every sample (through
    // zeros of either sign), pitches held at either end of the note range.
    struct Case
    {
        const char* what;
        int wave;
        float subVolume, subTune, bend;
        int note = 57;
    };
    const Case cases[] = {
        { "custom wave alone", kCustom1, 0.0f, 0.5f, 0.0f },
        { "saw with a sub an octave down", 4, 0.8f, 0.25f, 0.0f },
        { "square with sub and a bend up", 1, 0.6f, 0.25f, 1.0f },
        { "triangle bent down, sub two octaves down", 0, 0.7f, 0.0f, -0.6f },
        { "saw held at the highest note", 4, 0.5f, 1.0f, 1.0f, 126 },
        { "custom wave held at the lowest note", kCustom1, 0.5f, 0.0f, -1.0f, 2 },
    };
    std::vector<float> lfo (kBlock);
    for (int i = 0; i < kBlock; ++i)
        lfo[(size_t) i] = i % 89 == 0 ? -0.0f : 2.5f * std::sin (0.0123f * (float) i) + (i % 97 == 0 ? 0.0f : 0.001f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto play = [&] (int stepLength, double& hz, float& pitch) {
            VoiceRig rig;
            rig.voice->setWaveform (c.wave, 0);
            rig.voice->setOscillatorVolume (1, c.subVolume);
            rig.voice->setTune (1, c.subTune);
            rig.voice->setCutoff (3000.0f);
            rig.voice->setResonance (4.0f);
            rig.voice->lfoDestination = 0;
            rig.voice->setLfoAmount (1.0f);
            rig.voice->stepLength = stepLength;
            rig.voice->setModulationInput (lfo.data(), kBlock);
            rig.noteOn (c.note);
            if (c.bend != 0.0f)
                rig.voice->pitchWheelMoved ((int) std::lround ((c.bend + 1.0f) / 2.0f * 16383.0f));
            const auto out = rig.render (6 * kBlock + 77, 200);
            hz = rig.voice->getFrequency();
            pitch = rig.voice->getCurrentPitch();
            return out;
        };
        double fullHz = 0.0, stretchHz = 0.0;
        float fullPitch = 0.0f, stretchPitch = 0.0f;
        const auto full = play (1, fullHz, fullPitch);
        const auto stretched = play (1 << 20, stretchHz, stretchPitch);
        ASSERT_EQ (full.size(), stretched.size());
        for (size_t i = 0; i < full.size(); ++i)
            ASSERT_EQ (full[i], stretched[i]) << "sample " << i;
        EXPECT_EQ (fullHz, stretchHz);
        EXPECT_EQ (fullPitch, stretchPitch);
    }
}

TEST (OscillatorVoice2, steadyStretchesRenderTheBitsOfTheSampleBySampleRoad)
{
    // A held note whose envelope has reached its sustain and whose filter rests renders in steady
    // stretches; with a step clock that ticks every sample (no lane on) it takes the full road.
    // Both must give the same bits and leave the oscillators' phases where the other leaves them
    // (the second half of each render plays on from the first). The cases cover every kind of
    // main wave, a sub-oscillator sharing the main one's long table, an LFO on volume, one
    // channel, and increments of more than a table length, whose phases wrap more than once.
    constexpr int kNoise = 11; // a long table
    struct Case
    {
        const char* what;
        int wave, subWave, note;
        double rate;
        int destination; // 1: LFO on volume
        int channels;
    };
    const Case cases[] = {
        { "square with its sub", 1, 1, 48, kRate, 0, 2 },
        { "saw, LFO on volume", 4, 1, 60, kRate, 1, 2 },
        { "long table with a square sub", kNoise, 1, 55, kRate, 0, 2 },
        { "long table shared with the sub", kNoise, kNoise, 55, kRate, 0, 2 },
        { "custom wave, LFO on volume", kCustom1, 1, 70, kRate, 1, 2 },
        { "triangle, one channel", 0, 1, 64, kRate, 0, 1 },
        { "square above the sample rate", 1, 1, 127, 8000.0, 0, 2 },
        { "custom wave above the sample rate", kCustom1, 1, 127, 8000.0, 1, 2 },
    };
    std::vector<float> lfo (kBlock);
    for (int i = 0; i < kBlock; ++i)
        lfo[(size_t) i] = std::sin (0.031f * (float) i);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto play = [&] (int stepLength) {
            VoiceRig rig (c.rate);
            rig.voice->setWaveform (c.wave, 0);
            rig.voice->setWaveform (c.subWave, 1);
            rig.voice->setOscillatorVolume (1, 0.6f);
            rig.voice->setTune (1, 0.3f);
            rig.voice->setAttack (0.002f);
            rig.voice->setDecay (0.001f);
            rig.voice->setSustain (0.7f);
            rig.voice->setCutoff (2500.0f);
            rig.voice->setResonance (3.0f);
            rig.voice->lfoDestination = c.destination;
            rig.voice->setLfoAmount (c.destination != 0 ? 1.0f : 0.0f);
            rig.voice->stepLength = stepLength;
            rig.voice->setModulationInput (lfo.data(), kBlock);
            rig.noteOn (c.note);
            std::vector<float> out;
            juce::AudioBuffer<float> buffer (c.channels, 300);
            for (int b = 0; b < 12; ++b)
            {
                buffer.clear();
                rig.synth.renderNextBlock (buffer, juce::MidiBuffer(), 0, b % 2 == 0 ? 300 : 211);
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + (b % 2 == 0 ? 300 : 211));
            }
            return out;
        };
        const auto full = play (1);
        const auto stretched = play (1 << 20);
        ASSERT_EQ (full.size(), stretched.size());
        EXPECT_GT (peak (full, full.size() / 2, full.size()), 0.01f);
        for (size_t i = 0; i < full.size(); ++i)
            ASSERT_EQ (full[i], stretched[i]) << "sample " << i;
    }
}

TEST (OscillatorVoice2, stretchesWithAMovingFilterRenderTheBitsOfTheSampleBySampleRoad)
{
    // As above, for stretches in which only the filter moves: an LFO on cutoff (with and without
    // the cutoff lane's value added), on volume while the cutoff ramps, and cutoff and resonance
    // changes between blocks that keep the ramps running, on a long table and a table wave.
    struct Case
    {
        const char* what;
        int wave, destination;
        float amount;
        bool laneOn;
        bool highPass = false;
        bool steadyLfo = false; // an LFO that holds still: the cutoff's ramp comes to rest under it
    };
    const Case cases[] = {
        { "LFO on cutoff, saw", 4, 2, 1.0f, false },
        { "LFO on cutoff with the lane, noise", 11, 2, 1.0f, true },
        { "LFO on volume, cutoff ramps, square", 1, 1, 0.7f, false },
        { "cutoff ramps only, custom wave", kCustom1, 0, 0.0f, false },
        { "LFO on cutoff, high-pass, square", 1, 2, 1.0f, false, true },
        { "LFO on cutoff holding still, saw", 4, 2, 1.0f, false, false, true },
        { "cutoff ramps only, high-pass, saw", 4, 0, 0.0f, false, true },
    };
    std::vector<float> movingLfo (kBlock);
    for (int i = 0; i < kBlock; ++i)
        movingLfo[(size_t) i] = std::sin (0.0211f * (float) i);
    const std::vector<float> steadyLfo (kBlock, -0.3f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto play = [&] (int stepLength) {
            VoiceRig rig;
            rig.voice->setWaveform (c.wave, 0);
            rig.voice->setOscillatorVolume (1, 0.5f);
            rig.voice->setTune (1, 0.25f);
            rig.voice->setCutoff (800.0f);
            rig.voice->setResonance (3.0f);
            rig.voice->lfoDestination = c.destination;
            rig.voice->setLfoAmount (c.amount);
            rig.voice->cutoffLaneOn = c.laneOn;
            rig.voice->stepLength = stepLength;
            rig.voice->setFilterMode (c.highPass ? 1 : 0);
            rig.voice->setModulationInput ((c.steadyLfo ? steadyLfo : movingLfo).data(), kBlock);
            rig.noteOn (60);
            std::vector<float> out;
            for (int b = 0; b < 8; ++b)
            {
                rig.voice->setCutoff (b % 2 == 0 ? 500.0f + 300.0f * (float) b : 4000.0f);
                rig.voice->setResonance (b % 3 == 0 ? 0.9f : 5.0f);
                const auto part = rig.render (c.steadyLfo ? 1000 : 300, 300);
                out.insert (out.end(), part.begin(), part.end());
            }
            return out;
        };
        const auto full = play (1);
        const auto stretched = play (1 << 20);
        ASSERT_EQ (full.size(), stretched.size());
        for (size_t i = 0; i < full.size(); ++i)
            ASSERT_EQ (full[i], stretched[i]) << "sample " << i;
    }
}

TEST (OscillatorVoice2, lfoAmountBackToZeroRemovesTheLastPitchOffsetAtTheBlockEnd)
{
    VoiceRig rig;
    const std::vector<float> lfo (kBlock, 1.0f);
    rig.voice->setModulationInput (lfo.data(), kBlock);
    rig.voice->setLfoAmount (1.0f);
    rig.noteOn (81);
    rig.render (kBlock);
    EXPECT_NEAR (rig.voice->getFrequency(), pitchToHz (82.0), 1e-3);

    rig.voice->setLfoAmount (0.0f);
    rig.render (kBlock);
    EXPECT_NEAR (rig.voice->getFrequency(), 440.0, 1e-3);
}

TEST (OscillatorVoice2, lfoOnCutoffSweepsAroundTheCutoffAndAmountZeroAddsTheLaneValue)
{
    // The LFO at -1 puts the cutoff at the knob's own place (200 Hz); with amount 0 the cutoff
    // lane's value of the current step (20 kHz by default) is added even with the lane off.
    const auto renderWithAmount = [] (float amount)
    {
        VoiceRig rig;
        rig.fillCustomWave (0, [] (int i) { return i < 16 ? 0.75f : -0.75f; });
        rig.voice->setCutoff (200.0f);
        rig.voice->lfoDestination = 2;
        rig.voice->setLfoAmount (amount);
        const std::vector<float> lfo (kBlock, -1.0f);
        rig.voice->setModulationInput (lfo.data(), kBlock);
        rig.noteOn (81);
        const auto out = rig.render (static_cast<int> (0.2 * kRate));
        return rms (out, out.size() / 2, out.size());
    };

    const double swept = renderWithAmount (1.0f);
    const double open = renderWithAmount (0.0f);
    // An open filter passes the square (0.75 x 0.2 x 0.81 = 0.1215 rms); 200 Hz keeps a fraction.
    EXPECT_NEAR (open, 0.1215, 0.01);
    EXPECT_LT (swept, 0.5 * open);
}

//==================================================================================================
namespace
{
constexpr int kStepLength = 2205; // 50 ms

// Renders two steps of a note with a lane's step 1 set apart from its base; step 0 holds the
// base value, so only step 1 may differ from a render with the lane off.
std::vector<float> renderTwoSteps (const std::function<void (OscillatorVoice2&, bool)>& setUp, bool laneOn)
{
    VoiceRig rig;
    rig.voice->setCutoff (500.0f); // near the fundamental, so cutoff and resonance steps are heard
    rig.fillCustomWave (1, [] (int i) { return i < 16 ? 0.75f : -0.75f; });
    rig.voice->stepLength = kStepLength;
    setUp (*rig.voice, laneOn);
    rig.noteOn (81);
    return rig.render (2 * kStepLength);
}
} // namespace

TEST (OscillatorVoice2, everyLaneChangesTheSoundAtItsSteps)
{
    struct Case
    {
        const char* what;
        std::function<void (OscillatorVoice2&, bool)> setUp;
    };
    const Case cases[] {
        { "pitch",
          [] (OscillatorVoice2& v, bool on) {
              v.pitchSteps[1] = 7;
              v.pitchLaneOn = on;
          } },
        { "volume",
          [] (OscillatorVoice2& v, bool on) {
              v.volumeSteps[0] = 0.81f; // the note's own gain at velocity 1
              v.volumeSteps[1] = 0.2f;
              v.volumeLaneOn = on;
          } },
        { "cutoff",
          [] (OscillatorVoice2& v, bool on) {
              v.cutoffSteps[0] = 500.0f;
              v.cutoffSteps[1] = 5000.0f;
              v.cutoffLaneOn = on;
          } },
        { "resonance",
          [] (OscillatorVoice2& v, bool on) {
              v.resonanceSteps[0] = 0.707f;
              v.resonanceSteps[1] = 10.0f;
              v.resonanceLaneOn = on;
          } },
        { "waveform",
          [] (OscillatorVoice2& v, bool on) {
              v.waveSteps[0] = kCustom1;
              v.waveSteps[1] = kCustom2;
              v.waveLaneOn = on;
          } },
        { "glide",
          [] (OscillatorVoice2& v, bool on) {
              v.pitchSteps[1] = 12;
              v.pitchLaneOn = true;
              v.glideSteps[1] = 0.05f; // 0.1 s from the previous step's pitch
              v.glideLaneOn = on;
          } },
    };

    const auto stepStart = static_cast<size_t> (kStepLength);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto off = renderTwoSteps (c.setUp, false);
        const auto on = renderTwoSteps (c.setUp, true);

        float step0Difference = 0.0f, step1Difference = 0.0f;
        for (size_t i = 0; i < stepStart; ++i)
            step0Difference = std::max (step0Difference, std::abs (on[i] - off[i]));
        for (size_t i = stepStart + stepStart / 2; i < 2 * stepStart; ++i)
            step1Difference = std::max (step1Difference, std::abs (on[i] - off[i]));

        EXPECT_LT (step0Difference, 1e-6f) << "step 0 holds the base value";
        EXPECT_GT (step1Difference, 0.1f * peak (off, stepStart, 2 * stepStart)) << "step 1 must be heard";
    }
}

TEST (OscillatorVoice2, pitchLanePlaysItsStepsInTurn)
{
    VoiceRig rig;
    rig.voice->stepLength = static_cast<int> (kRate / 2);
    for (int s = 0; s < OscillatorVoice2::kLaneSteps; ++s)
        rig.voice->pitchSteps[static_cast<size_t> (s)] = s == 1 ? -12 : 5;
    rig.voice->pitchLaneOn = true;
    rig.voice->stepCount = 2;
    rig.noteOn (76);

    const auto out = rig.render (static_cast<int> (2 * kRate));
    const auto half = static_cast<size_t> (kRate / 2);
    EXPECT_NEAR (measureFrequency (out, 0, half, kRate), 440.0, 0.05);
    EXPECT_NEAR (measureFrequency (out, half + 100, 2 * half, kRate), pitchToHz (64.0), 0.05);
    EXPECT_NEAR (measureFrequency (out, 2 * half + 100, 3 * half, kRate), 440.0, 0.05);
}

TEST (OscillatorVoice2, stepClockWrapsWhenTheStepReachesOrPassesTheCount)
{
    struct Case
    {
        const char* what;
        int countAtStart;
        int stepsBeforeChange;
        int countAfterChange;
        std::vector<int> expectedSteps; // step in force after each further step boundary
    };
    const std::vector<Case> cases {
        { "count of 8 cycles through 8 steps", 8, 3, 8, { 4, 5, 6, 7, 0, 1 } },
        { "count lowered below the step in force", 8, 6, 3, { 0, 1, 2, 0, 1 } },
        { "count lowered to the step in force", 8, 4, 4, { 0, 1, 2, 3, 0 } },
        { "count of 1 repeats step 0", 8, 2, 1, { 0, 0, 0 } },
        { "count of 0 is held at 1", 0, 2, 0, { 0, 0, 0 } },
        { "negative count is held at 1", -3, 2, -3, { 0, 0, 0 } },
        { "count above 8 plays 8 steps", 20, 5, 20, { 6, 7, 0, 1, 2 } },
    };

    constexpr int kShortStep = 64;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VoiceRig rig;
        rig.voice->stepLength = kShortStep;
        rig.voice->stepCount = c.countAtStart;
        rig.voice->pitchLaneOn = true;
        for (int s = 8; s < OscillatorVoice2::kLaneSteps; ++s)
            rig.voice->pitchSteps[static_cast<size_t> (s)] = 48; // never played

        rig.noteOn (60);
        rig.render (1, 1); // moves to step 0
        rig.render (c.stepsBeforeChange * kShortStep, kShortStep);
        rig.voice->stepCount = c.countAfterChange;

        for (const int expected : c.expectedSteps)
        {
            rig.render (kShortStep, kShortStep);
            EXPECT_EQ (rig.voice->currentStep.load(), expected);
            EXPECT_LT (rig.voice->getCurrentPitch(), 61.0f) << "a step beyond the eighth was played";
        }
    }
}

TEST (OscillatorVoice2, laneSwitchedOffKeepsItsLastValueUntilTheBaseValueIsRestored)
{
    constexpr float kLevel = 0.5f;
    constexpr float kOscillatorGain = 0.2f;
    VoiceRig rig;
    rig.fillCustomWave (0, [] (int) { return kLevel; });
    rig.voice->stepLength = 256;
    for (auto& v : rig.voice->volumeSteps)
        v = 0.3f;
    rig.voice->volumeLaneOn = true;
    rig.noteOn (60, 0.5f);
    rig.render (2048);

    rig.voice->volumeLaneOn = false; // the switch alone
    auto out = rig.render (2048);
    EXPECT_NEAR (out.back(), kLevel * kOscillatorGain * 0.3f, 1e-5) << "the last step volume stays";

    rig.voice->setLaneOn (Lane::volume, false); // the switch with its reset
    out = rig.render (2048);
    EXPECT_NEAR (out.back(), kLevel * kOscillatorGain * 0.8f * 0.5f, 1e-5) << "0.8 x velocity";
}

TEST (OscillatorVoice2, pitchLaneSwitchedOffKeepsItsOffsetUntilTheBaseValueIsRestored)
{
    VoiceRig rig;
    rig.voice->stepLength = 256;
    for (auto& p : rig.voice->pitchSteps)
        p = 12;
    rig.voice->pitchLaneOn = true;
    rig.noteOn (69);
    rig.render (2048);

    rig.voice->pitchLaneOn = false;
    auto out = rig.render (static_cast<int> (kRate));
    EXPECT_NEAR (measureFrequency (out, 0, out.size(), kRate), 440.0, 0.05);

    rig.voice->setLaneOn (Lane::pitch, false);
    out = rig.render (static_cast<int> (kRate));
    EXPECT_NEAR (measureFrequency (out, 0, out.size(), kRate), 220.0, 0.05);
}

TEST (OscillatorVoice2, stepLengthFollowsTempoRateAndSampleRate)
{
    struct Case
    {
        double tempo;
        float ratio;
        double rate;
        int expected;
    };
    const Case cases[] {
        { 120.0, 1.0f / 16.0f, 44100.0, 5512 },
        { 120.0, 0.25f, 44100.0, 22050 },
        { 120.0, 1.0f, 48000.0, 96000 },
        { 100.0, 1.0f / 3.0f, 44100.0, 35280 },
    };
    OscillatorVoice2 voice;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        voice.updateStepLength (c.tempo, c.ratio, c.rate);
        EXPECT_EQ (voice.stepLength.load(), c.expected);
    }

    // A tempo of 0 leaves the step length as it was instead of dividing by zero.
    voice.updateStepLength (0.0, 0.25f, 44100.0);
    EXPECT_EQ (voice.stepLength.load(), cases[3].expected);
}

//==================================================================================================
// Parameter and editor threads write the voice while the audio thread renders it. Run under a
// thread sanitiser this shows any unsynchronised field; without one it still checks that the
// render stays sound whatever the writes interleave with.
TEST (OscillatorVoice2, settersFromAnotherThreadWhileRenderingKeepTheOutputSound)
{
    VoiceRig rig;
    auto& voice = *rig.voice;
    voice.stepLength = 300;
    std::atomic<bool> stop { false };

    std::thread writer ([&]
    {
        std::mt19937 random (424242u);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        std::uniform_int_distribution<int> wave (0, 27);
        while (! stop.load())
        {
            voice.setWaveform (wave (random), 0);
            voice.setTune (0, unit (random));
            voice.setFineTune (1, unit (random));
            voice.setOscillatorVolume (1, unit (random));
            voice.setAttack (unit (random) * 0.01f);
            voice.setDecay (unit (random));
            voice.setSustain (unit (random));
            voice.setRelease (unit (random) * 0.05f);
            voice.setPitchEnvelopeAmount (unit (random) * 48.0f - 24.0f);
            voice.setGlide (unit (random) * 0.1f);
            voice.setCutoff (20.0f + unit (random) * 20000.0f);
            voice.setResonance (unit (random));
            voice.setFilterMode (unit (random) > 0.5f ? 1 : 0);
            voice.setLfoAmount (unit (random) > 0.5f ? unit (random) : 0.0f);
            voice.lfoDestination = wave (random) % 4;
            voice.stepCount = wave (random) % 10;
            const auto step = static_cast<size_t> (wave (random) % OscillatorVoice2::kLaneSteps);
            voice.pitchSteps[step] = wave (random) - 13;
            voice.waveSteps[step] = wave (random);
            voice.cutoffSteps[step] = unit (random) * 30000.0f;
            voice.setLaneOn (static_cast<Lane> (wave (random) % 6), unit (random) > 0.5f);
            voice.setCustomWaveValue (wave (random) % 8, wave (random), unit (random) * 1.5f - 0.75f);
        }
    });

    std::mt19937 random (99u);
    std::uniform_real_distribution<float> lfoValue (-1.0f, 1.0f);
    std::vector<float> lfo (kBlock);
    float worst = 0.0f;
    for (int block = 0; block < 400; ++block)
    {
        for (auto& v : lfo)
            v = lfoValue (random);
        voice.setModulationInput (lfo.data(), kBlock);
        if (block % 20 == 0)
            rig.noteOn (40 + block % 50);
        if (block % 20 == 15)
            rig.synth.noteOff (1, 40 + (block - 15) % 50, 1.0f, true);
        voice.pitchWheelMoved ((block * 997) % 16384);
        for (const float x : rig.render (kBlock))
        {
            ASSERT_TRUE (std::isfinite (x));
            worst = std::max (worst, std::abs (x));
        }
    }
    stop = true;
    writer.join();
    EXPECT_LT (worst, 10.0f);
}
