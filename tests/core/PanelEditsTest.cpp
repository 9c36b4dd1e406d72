/*
 * Follows two kinds of panel edit into the sound. A custom-wave table set on the processor can be
 * read back at once but reaches the voices only with the next rendered block, so those tests set
 * it, render and then look. A sequencer edit is expected in the voices' step arrays without a
 * block in between, as is the table of a loaded host state. Some tests read the stored values,
 * others render a note and measure its harmonics or frequency. The last one edits on one thread
 * while another renders, to catch a table taken half-way.
 */
#include "tests/core/StateTestFixture.h"
#include "tests/core/RenderTestSupport.h"

#include <atomic>
#include <functional>
#include <random>
#include <thread>

// What the editor's custom-wave and step-sequencer panels hand to the processor: whole custom-wave
// tables through the hand-over, and panel edits converted into every voice.

using namespace zapling::test;
using VantrelOrbel::CustomWaveTable;

namespace
{
constexpr double kRate = 44100.0;
constexpr int kBlock = 256;
constexpr float kCustom1 = 0.52f;   // OscWave value of "Custom 1"
constexpr float kSine = 0.12f;      // OscWave value of "Sine"

// Calls shape for each of the 8 waves and 32 points, so a test can describe a table by a formula
// and compare whole tables with one ==.
CustomWaveTable tableFrom (const std::function<float (int wave, int point)>& shape)
{
    CustomWaveTable table;
    for (int w = 0; w < 8; ++w)
        for (int i = 0; i < 32; ++i)
            table[(size_t) w][(size_t) i] = shape (w, i);
    return table;
}

// Reads a voice's copy point by point, which makes it comparable with what getCustomWaves returns.
CustomWaveTable voiceTable (Voice& v)
{
    return tableFrom ([&v] (int w, int i) { return v.getCustomWaveValue (w, i); });
}

/** A processor prepared for blocks, playing one clean oscillator (no sub-oscillator, open filter). */
struct Player
{
    Player()
    {
        // The processor is prepared before the parameters are set, so a test can call render
        // straight after construction. Full sustain keeps a held note at a steady level, which the
        // measurements below rely on.
        p.prepareToPlay (kRate, kBlock);
        set (Parameter::SubOscVol, 0.0f);
        set (Parameter::Cutoff, 1.0f);
        set (Parameter::Sustain, 1.0f);
    }

    void set (int index, float value) { p.parameters[(size_t) index]->setValueNotifyingHost (value); }

    // Calls with the default note serve tests that only need a block to pass; those that measure
    // sound give a note number.
    std::vector<float> render (int samples, int note = -1) { return zapling::test::renderLeft (p, samples, kBlock, note); }

    ZaplingAudioProcessor p;
};

double magnitudeAt (const std::vector<float>& out, int from, int length, double hz)
{
    return zapling::test::magnitudeAt (out, from, length, hz, kRate);
}

/** Frequency from the rising zero crossings in out[from, to). */
double frequencyIn (const std::vector<float>& out, int from, int to)
{
    // The first rising crossing only marks the start; each later one adds a whole period.
    // Crossings at samples 100, 300 and 500 give 2 periods over 400 samples, so 2 * 44100 / 400 =
    // 220.5 Hz.
    int first = -1, last = -1, crossings = 0;
    // Starts one past from because each step also looks at the sample before it.
    for (int n = from + 1; n < to; ++n)
        if (out[(size_t) n - 1] <= 0.0f && out[(size_t) n] > 0.0f)
        {
            if (first < 0)
                first = n;
            else
                ++crossings;
            last = n;
        }
    // With fewer than two crossings there is no period to measure and last - first would be 0, so
    // silence gives 0 Hz and fails the caller's comparison.
    return crossings > 0 ? crossings * kRate / (last - first) : 0.0;
}
} // namespace

//==============================================================================================
TEST_F (StateFixture, CustomWavesReachEveryVoiceWholeAtTheNextBlock)
{
    Player player;
    auto& p = player.p;
    // A ramp from -0.75 to 0.703125, turned upside down in odd waves, so that a wave landing in
    // its neighbour's place would show. The values are multiples of 3/64, which a float holds
    // exactly, so the tables can be compared with ==.
    const auto table = tableFrom ([] (int w, int i) { return 0.75f * (float) (i - 16) / 16.0f * (w % 2 == 0 ? 1.0f : -1.0f); });

    p.setCustomWaves (table);
    EXPECT_EQ (p.getCustomWaves(), table) << "readers on the message thread see the table at once";
    // The player has rendered nothing yet, so the voice must still hold its initial table although
    // the processor already reports the new one.
    EXPECT_EQ (voiceTable (*voicesOf (p).front()), CustomWaveTable {}) << "no voice takes it in the middle of a block";

    // Exactly one block's worth of samples: the table has to arrive with the first block, not some
    // blocks later.
    player.render (kBlock);
    for (auto* v : voicesOf (p))
        ASSERT_EQ (voiceTable (*v), table);
}

TEST_F (StateFixture, CustomWavesSurviveTheHostStateAndPresetsReplaceThemOnlyBySetting)
{
    juce::Random random (1802);
    // nextInt gives 0 to 768, so the points run from -0.75 to 0.75 in steps of 1/512. These are
    // exact in a float, and the saved table must come back equal to the last bit.
    const auto drawn = tableFrom ([&] (int, int) { return (float) (random.nextInt (769) - 384) / 512.0f; });
    const auto other = tableFrom ([] (int w, int i) { return i == w ? 0.5f : 0.0f; });

    auto source = makeProcessor();
    source->setCustomWaves (drawn);
    const auto chunk = chunkOf (*source);

    auto restored = makeProcessor();
    setChunk (*restored, chunk);
    EXPECT_EQ (restored->getCustomWaves(), drawn);
    // Read straight after setChunk, with no block rendered by the test: a loaded state has to
    // reach the voices by itself. The last voice is checked because a loop that stops early would
    // miss it.
    EXPECT_EQ (voiceTable (*voicesOf (*restored).back()), drawn);

    const auto preset = orbel::GlobalSettings ("Zapling", "Vantrel").getPresetsFolder().getChildFile ("drawn.vlp");
    // savePresetFile answers with a text that is empty on success.
    ASSERT_TRUE (source->savePresetFile (preset.getFullPathName()).isEmpty());

    // Both settings load the same preset over the same table: with false the processor must keep
    // other, with true it must take drawn.
    for (const bool update : { false, true })
    {
        auto p = makeProcessor();
        p->updateCustomWaves = update;
        // No block follows before the preset is loaded, so this table is still waiting for the
        // audio thread at that moment.
        p->setCustomWaves (other);
        ASSERT_TRUE (p->loadPresetFile (preset.getFullPathName()));
        EXPECT_EQ (p->getCustomWaves(), update ? drawn : other) << "UpdateCustomWaves " << update;

        // A table handed over and not yet taken by the audio thread does not come back over the
        // preset's at the next block.
        p->prepareToPlay (kRate, kBlock);
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        p->processBlock (buffer, midi);
        // The voices must agree with the processor after the block: drawn if the preset was
        // allowed to replace the table, other if not.
        EXPECT_EQ (voiceTable (*voicesOf (*p).front()), update ? drawn : other);
    }
}

TEST_F (StateFixture, ADrawnWaveSoundsWithItsShapesHarmonics)
{
    // Note 69 plays 220 Hz. A drawn square has odd harmonics only (the third at a third of the
    // fundamental); a drawn ramp has the even ones as well (the second at a half).
    struct Case
    {
        const char* name;
        std::function<float (int)> shape;
        double secondToFirst, thirdToFirst, tolerance;
    };
    // The square is high for 16 points and low for 16. The ramp falls by 0.046875 a point, 1.5
    // over 32 points, so it passes 0 at point 16 and jumps back up once per period: a sawtooth,
    // whose harmonic n has 1/n of the fundamental.
    const std::vector<Case> cases {
        { "square", [] (int i) { return i < 16 ? 0.75f : -0.75f; }, 0.0, 1.0 / 3.0, 0.04 },
        { "ramp", [] (int i) { return 0.75f - 0.046875f * (float) i; }, 0.5, 1.0 / 3.0, 0.05 },
    };

    for (const auto& c : cases)
    {
        Player player;
        // All eight waves get the same shape, so the result does not depend on which of them the
        // voice plays.
        player.p.setCustomWaves (tableFrom ([&c] (int, int i) { return c.shape (i); }));
        player.set (Parameter::OscWave, kCustom1);
        const auto out = player.render (16384, 69);

        // The first 4096 samples are skipped to leave out the start of the note. 8820 samples are
        // 0.2 seconds, which holds 44, 88 and 132 whole periods of 220, 440 and 660 Hz, so one
        // harmonic does not leak into the measurement of another.
        const int from = 4096, length = 8820; // 44 whole periods
        const double first = magnitudeAt (out, from, length, 220.0);
        // Stops here on near silence, since the ratios below divide by this value.
        ASSERT_GT (first, 0.01) << c.name;
        EXPECT_NEAR (magnitudeAt (out, from, length, 440.0) / first, c.secondToFirst, c.tolerance) << c.name;
        EXPECT_NEAR (magnitudeAt (out, from, length, 660.0) / first, c.thirdToFirst, c.tolerance) << c.name;
    }
}

//==============================================================================================
TEST_F (StateFixture, APitchStepOfTwelvePlaysAnOctaveUpOnItsStepAndIsSaved)
{
    Player player;
    auto& p = player.p;
    player.set (Parameter::OscWave, kSine);

    ZaplingAudioProcessor::SequencerEdit edit = {};
    for (auto& lane : edit.steps)
        lane.fill (0);
    // Only the pitch lane is switched on further down. The other lanes get ordinary values but
    // stay off.
    edit.steps[ZaplingAudioProcessor::volumeLane].fill (100);
    edit.steps[ZaplingAudioProcessor::cutoffLane].fill (100);
    edit.steps[ZaplingAudioProcessor::sampleRateLane].fill (1);
    // Steps count from 0, so this is the third one, 12 semitones up.
    edit.steps[ZaplingAudioProcessor::pitchLane][2] = 12;
    edit.switches[ZaplingAudioProcessor::pitchLane] = true;
    edit.rate = 1.0f / 16.0f;
    p.applySequencerEdit (edit);

    // 120 beats per minute (no host tempo), a sixteenth of a bar: 5512 samples per step.
    const int step = 5512;
    const auto out = player.render (4 * step, 69);
    // Measures from sample 500 to leave out the start of the note. The second step is not
    // measured.
    const double base = frequencyIn (out, 500, step - 200);
    const double stepTwo = frequencyIn (out, 2 * step + 200, 3 * step - 200);
    const double stepThree = frequencyIn (out, 3 * step + 200, 4 * step - 200);
    EXPECT_NEAR (base, 220.0, 2.0);
    EXPECT_NEAR (stepTwo, 440.0, 4.0);
    EXPECT_NEAR (stepThree, 220.0, 2.0);

    const auto state = xmlOfChunk (chunkOf (p));
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getIntAttribute ("PitchSeq2"), 12);
    // The attribute's number is the zero-based step index, the same 2 that was set in the edit.
    EXPECT_EQ (state->getIntAttribute ("PitchSeqSwitch"), 1);
    EXPECT_FLOAT_EQ ((float) state->getDoubleAttribute ("StepperRate"), 1.0f / 16.0f);
}

TEST_F (StateFixture, SequencerEditsAreConvertedIntoEveryVoiceAndTheProcessor)
{
    auto p = makeProcessor();
    ZaplingAudioProcessor::SequencerEdit edit = {};
    // Step by step: pitch, volume, cutoff, resonance, wave, sample rate, glide.
    edit.steps = { { { -24, 24, 0, 7, 0, 0, 0, 0 },
                     { 100, 0, 50, 100, 100, 100, 100, 100 },
                     { 0, 100, 50, 100, 100, 100, 100, 100 },
                     { 0, 100, 25, 0, 0, 0, 0, 0 },
                     { 0, 14, 10, 25, 1, 1, 1, 1 },
                     { 1, 50, 25, 1, 1, 1, 1, 1 },
                     { 0, 100, 37, 0, 0, 0, 0, 0 } } };
    // In the lane order given above. Volume, resonance and glide are off, yet their steps must
    // still be converted.
    edit.switches = { true, false, true, false, true, true, false };
    edit.rate = 1.0f / 24.0f;
    p->applySequencerEdit (edit);

    struct Expected
    {
        int pitch;
        float volume, cutoffHz, resonance;
        int engineWave;
        float glide;
    };
    // Percentages become 0 to 1, and cutoff runs logarithmically from 20 Hz: 50 percent gives 20 *
    // sqrt (1000), about 632.5 Hz. The panel's wave numbers are mapped to engine numbers, so 14
    // becomes 10 and 10 becomes 16, while 0 and 25 stay.
    const Expected expected[] { { -24, 1.0f, 20.0f, 0.0f, 0, 0.0f },
                                { 24, 0.0f, 19999.99f, 1.0f, 10, 1.0f },
                                { 0, 0.5f, 20.0f * std::pow (1000.0f, 0.5f), 0.25f, 16, 0.37f },
                                { 7, 1.0f, 19999.99f, 0.0f, 25, 0.0f } };
    for (auto* v : { voicesOf (*p).front(), voicesOf (*p).back() })
    {
        for (size_t i = 0; i < std::size (expected); ++i)
        {
            const auto& e = expected[i];
            EXPECT_EQ (v->pitchSteps[i].load(), e.pitch) << "step " << i;
            EXPECT_FLOAT_EQ (v->volumeSteps[i].load(), e.volume) << "step " << i;
            EXPECT_NEAR (v->cutoffSteps[i].load(), e.cutoffHz, 0.01f) << "step " << i;
            EXPECT_FLOAT_EQ (v->resonanceSteps[i].load(), e.resonance) << "step " << i;
            EXPECT_EQ (v->waveSteps[i].load(), e.engineWave) << "step " << i;
            EXPECT_FLOAT_EQ (v->glideSteps[i].load(), e.glide) << "step " << i;
        }
        EXPECT_TRUE (v->pitchLaneOn.load());
        EXPECT_FALSE (v->volumeLaneOn.load());
        EXPECT_TRUE (v->cutoffLaneOn.load());
        EXPECT_FALSE (v->resonanceLaneOn.load());
        EXPECT_TRUE (v->waveLaneOn.load());
        EXPECT_FALSE (v->glideLaneOn.load());
    }

    // The processor keeps what the panel shows; the sample-rate lane also in its engine form.
    EXPECT_EQ (p->cutoffSteps[0], 0.0f);
    EXPECT_EQ (p->cutoffSteps[1], 100.0f);
    // Still the panel's number 14, where the voices hold engine wave 10.
    EXPECT_EQ (p->waveformSteps[1], 14);
    EXPECT_EQ (p->volumeSteps[2], 50.0f);
    EXPECT_EQ (p->glideSteps[2], 37.0f);
    EXPECT_EQ (p->sampleRateSteps[1], 50);
    // The lane's range of 1 to 50 is mapped to 0 to 1, so 1 gives 0 and 50 gives 1.
    EXPECT_EQ (p->sampleRateStepValues[0].load(), 0.0f);
    EXPECT_FLOAT_EQ (p->sampleRateStepValues[1].load(), 1.0f);
    // Covers all seven lanes, including the sample-rate switch that the voice checks leave out.
    const std::array<bool, 7> switches { true, false, true, false, true, true, false };
    for (size_t lane = 0; lane < switches.size(); ++lane)
        EXPECT_EQ (p->laneSwitches[lane].load(), switches[lane]) << "lane " << lane;
    EXPECT_FLOAT_EQ (p->stepperRateValue.load(), 1.0f / 24.0f);
}

//==============================================================================================
// Panel edits from the message thread while the audio thread renders. Short enough for every run;
// its real use is under ThreadSanitizer (scripts/run-tsan.sh).
TEST_F (StateFixture, PanelEditsWhileRenderingNeverPlayAHalfWrittenWave)
{
    auto p = makeProcessor();
    p->prepareToPlay (kRate, kBlock);
    p->parameters[Parameter::OscWave]->setValueNotifyingHost (kCustom1);

    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };
    // Plain variables, because only the audio thread writes them and the test reads them after
    // join.
    int mixedVoices = 0, tornTables = 0;
    bool finite = true;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        const auto voices = voicesOf (*p);
        for (int block = 0; block < 400; ++block)
        {
            juce::MidiBuffer midi;
            // A note starts every 8 blocks and ends 6 blocks later. Subtracting 6 finds its number
            // again: the note-off in block 14 gives 48 + 8 = 56, the note started in block 8.
            if (block % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 24, (juce::uint8) 100), 0);
            if (block % 8 == 6)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (block - 6) % 24), 0);
            buffer.clear();
            p->processBlock (buffer, midi);
            for (int i = 0; i < kBlock; ++i)
                finite = finite && std::isfinite (buffer.getSample (0, i));

            // Every table published is uniform: after a block every voice holds one whole table,
            // the same in all voices.
            const float value = voices.front()->getCustomWaveValue (0, 0);
            // Everything is compared with the first point of the first voice. A difference within
            // that voice means a torn table, one in another voice means that the voices hold
            // different tables.
            for (auto* v : voices)
                for (int w = 0; w < 8; ++w)
                    for (int i = 0; i < 32; ++i)
                        if (v->getCustomWaveValue (w, i) != value)
                            ++(v == voices.front() ? tornTables : mixedVoices);
            blocks = block + 1;
        }
        // Set after the last block, so edits keep arriving for as long as audio is rendered.
        done = true;
    });

    std::mt19937 rng (20260518);
    std::uniform_int_distribution<int> percent (0, 100), pitch (-24, 24), wave (0, 25), hold (1, 50);
    for (int round = 1; ! done.load(); ++round)
    {
        CustomWaveTable table;
        // One value fills the whole table, 0 to 0.75 in steps of 1/512, and consecutive rounds
        // differ, so a mixture of two neighbouring tables cannot look uniform.
        for (auto& w : table)
            w.fill ((float) (round % 385) / 512.0f);
        p->setCustomWaves (table);

        // Declared without initial values, so the lines below fill all seven lanes, the switches
        // and the rate before the edit is handed over.
        ZaplingAudioProcessor::SequencerEdit edit;
        for (auto& step : edit.steps[ZaplingAudioProcessor::pitchLane]) step = pitch (rng);
        for (int lane : { 1, 2, 3, 6 })
            for (auto& step : edit.steps[(size_t) lane]) step = percent (rng);
        for (auto& step : edit.steps[ZaplingAudioProcessor::waveformLane]) step = wave (rng);
        for (auto& step : edit.steps[ZaplingAudioProcessor::sampleRateLane]) step = hold (rng);
        for (auto& on : edit.switches) on = percent (rng) > 50;
        // Cycles through indices 0 to 10, so kStepRates needs at least 11 entries.
        edit.rate = ZaplingAudioProcessor::kStepRates[(size_t) (round % 11)];
        p->applySequencerEdit (edit);
    }
    // Must come before the checks: join makes the audio thread's plain counters visible here.
    audio.join();

    EXPECT_EQ (blocks.load(), 400);
    EXPECT_TRUE (finite);
    EXPECT_EQ (tornTables, 0);
    EXPECT_EQ (mixedVoices, 0);
}
