#include <gtest/gtest.h>

#include "core/OrbelParameter.h"
#include "core/ZaplingAudioProcessor.h"
#include "engine/OscillatorVoice2.h"
#include "UserFolderSandbox.h"
#include "tests/WaitGuard.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using Param = ZaplingAudioProcessor::OrbelParameter;

constexpr double kRate = 44100.0;
constexpr int kBlock = 512;

/** A host transport the test moves by hand: 120 bpm, 4/4. */
struct TestPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }

    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = false;
};

struct Road
{
    Road()
    {
        processor.setPlayHead (&head);
        processor.prepareToPlay (kRate, kBlock);
    }

    ~Road() { processor.setPlayHead (nullptr); }

    /** Renders one block and keeps the global LFO's values and the left output. */
    void block (juce::MidiBuffer midi = {}) { process (midi); }

    void process (juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        buffer.clear();
        processor.processBlock (buffer, midi);
        lfo.insert (lfo.end(), processor.lfoBuffer.getReadPointer (0), processor.lfoBuffer.getReadPointer (0) + kBlock);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + kBlock);
        if (head.playing)
            head.ppq += kBlock / kRate * head.bpm / 60.0;
    }

    void set (int index, float value) { processor.parameters[(size_t) index]->setValueNotifyingHost (value); }

    ZaplingAudioProcessor processor;
    TestPlayHead head;
    std::vector<float> lfo, out;
};

/** The global LFO's values after a transport start at `startPpq` that follows a stop there. */
std::vector<float> lfoAfterStartAt (double startPpq)
{
    Road road;
    road.set (Param::LFOSync, 1.0f);
    road.set (Param::LFORate, 0.35f); // division 3: a quarter of the tempo's bar
    road.set (Param::LFOAmt, 1.0f);

    road.head.ppq = startPpq;
    for (int i = 0; i < 4; ++i)
        road.block(); // stopped at startPpq
    road.lfo.clear();

    road.head.playing = true;
    while (road.lfo.size() < (size_t) (4 * kRate))
        road.block();
    return road.lfo;
}
} // namespace

TEST (BlockRoad, SyncedLfoRestartsOnTheNextBarLineAfterATransportStart)
{
    // Stopped and started at 6.5 in 4/4: the restart falls on the bar line at 8, 1.5 quarter
    // notes (33075 samples at 120 bpm) after the start. Stopped and started at 8: at once.
    const auto fromHalfBar = lfoAfterStartAt (6.5);
    const auto fromBarLine = lfoAfterStartAt (8.0);
    const int offset = (int) (1.5 * 60.0 / 120.0 * kRate);

    float lowest = 1.0f, highest = -1.0f;
    for (int k = 0; k < 40000; ++k)
    {
        lowest = std::min (lowest, fromBarLine[(size_t) k]);
        highest = std::max (highest, fromBarLine[(size_t) k]);
    }
    ASSERT_GT (highest - lowest, 0.5f) << "the LFO must be moving for the comparison to mean anything";

    // From the restart on, both runs play the same LFO, the first one 33075 samples later (after
    // the LFO's smoothing has caught up with the jump of the restart).
    for (int k = 1000; k < 40000; k += 37)
        ASSERT_NEAR (fromHalfBar[(size_t) (offset + k)], fromBarLine[(size_t) k], 0.01f) << "sample " << k;
}

TEST (BlockRoad, GainBoostFromTheSettingsFileRaisesTheLevel)
{
    const auto render = [] (int boost)
    {
        UserFolderSandbox sandbox;
        orbel::GlobalSettings settings ("Zapling", "Vantrel");
        settings.setMakerInt (orbel::GlobalSettings::notificationsKey, 0, true);
        settings.setInt (orbel::GlobalSettings::gainBoostKey, boost, true);

        Road road;
        EXPECT_EQ (road.processor.gainBoost.load(), boost);
        road.block();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
        road.block (midi);
        for (int i = 0; i < 40; ++i)
            road.block();

        double sum = 0.0;
        for (size_t i = road.out.size() - 8192; i < road.out.size(); ++i)
            sum += (double) road.out[i] * road.out[i];
        return std::sqrt (sum / 8192.0);
    };

    const double plain = render (0);
    const double boosted = render (2);
    ASSERT_GT (plain, 1.0e-3);
    EXPECT_NEAR (boosted / plain, 1.995262, 1.0e-3);
}

TEST (BlockRoad, TransportStopEndsSoundingNotesOnceAndLaterNotesKeepSounding)
{
    Road road;
    road.head.playing = true;
    road.block();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    road.block (midi);
    for (int i = 0; i < 20; ++i)
        road.block();
    EXPECT_TRUE (road.processor.synth->getVoice (0)->isVoiceActive() || road.processor.synth->getVoice (63)->isVoiceActive());

    road.head.playing = false;
    for (int i = 0; i < 200; ++i)
        road.block();
    int active = 0;
    for (int v = 0; v < road.processor.synth->getNumVoices(); ++v)
        active += road.processor.synth->getVoice (v)->isVoiceActive() ? 1 : 0;
    EXPECT_EQ (active, 0);

    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
    road.block (midi);
    for (int i = 0; i < 20; ++i)
        road.block();
    active = 0;
    for (int v = 0; v < road.processor.synth->getNumVoices(); ++v)
        active += road.processor.synth->getVoice (v)->isVoiceActive() ? 1 : 0;
    EXPECT_EQ (active, 1) << "a note played while the transport stays stopped keeps sounding";
}

TEST (BlockRoad, AutomatingAParameterChangesTheRender)
{
    // Each row renders a chord with one parameter moved from its default; the render must differ
    // from the default render (Bypass: it must be silent).
    struct Row { int index; float value; };
    const Row rows[] = { { Param::Cutoff, 0.2f }, { Param::OscWave, 0.5f }, { Param::MonoPoly, 0.0f },
                         { Param::LFORate, 0.9f }, { Param::Bypass, 1.0f } };

    const auto render = [] (int index, float value)
    {
        Road road;
        road.set (Param::LFOAmt, 0.6f); // so that the LFO rate is heard (on pitch by default)
        if (index >= 0)
            road.set (index, value);
        road.block();
        juce::MidiBuffer midi;
        for (int note : { 57, 60, 64 })
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        road.process (midi);
        EXPECT_TRUE (midi.isEmpty()) << "the plug-in sends no MIDI: the buffer is emptied";
        for (int i = 0; i < 30; ++i)
            road.block();
        return road.out;
    };

    const auto reference = render (-1, 0.0f);
    for (const auto& row : rows)
    {
        const auto changed = render (row.index, row.value);
        double difference = 0.0, level = 0.0;
        for (size_t i = 0; i < reference.size(); ++i)
        {
            difference += std::abs ((double) reference[i] - changed[i]);
            level += std::abs ((double) changed[i]);
        }
        const auto name = Param::nameForIndex (row.index).toStdString();
        EXPECT_GT (difference, 1.0) << name;
        if (row.index == Param::Bypass)
        {
            EXPECT_EQ (level, 0.0) << "bypass is silence";
        }
    }
}

//==============================================================================
namespace
{
/** An OscWave value in the band of the saw (engine wave 4). */
constexpr float kSawWave = 0.10f;
/** A Cutoff value near 80 Hz, far below the notes played. */
constexpr float kLowCutoff = 0.2f;

double rmsOf (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}

double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

juce::MidiBuffer noteOn (int note)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    return midi;
}

juce::MidiBuffer noteOff (int note)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    return midi;
}

template <typename Fn>
void forEachVoice (ZaplingAudioProcessor& processor, Fn&& fn)
{
    for (int v = 0; v < processor.synth->getNumVoices(); ++v)
        fn (*static_cast<VantrelOrbel::OscillatorVoice2*> (processor.synth->getVoice (v)));
}
} // namespace

TEST (BlockRoad, HostResetKeepsEveryFilter)
{
    // A saw at a low cutoff, before and after the host's reset: the voices' filters, the output
    // high-pass and the delay's wet low-pass keep their settings and coefficients.
    Road road;
    road.set (Param::OscWave, kSawWave);
    road.set (Param::Cutoff, kLowCutoff);
    road.block();

    const auto play = [&road]
    {
        road.out.clear();
        road.block (noteOn (57));
        for (int i = 0; i < 20; ++i)
            road.block();
        road.block (noteOff (57));
        return rmsOf (road.out, 5 * kBlock, 21 * kBlock); // the held note, past its start
    };

    const double before = play();
    const auto outputFilter = road.processor.outputFilter.getCoefficients();
    road.processor.reset();
    const double after = play();

    std::printf ("level after the host's reset vs before, cutoff %g: %+.1f dB\n", (double) kLowCutoff,
                 decibels (after / before));
    ASSERT_GT (before, 1.0e-4);
    EXPECT_NEAR (decibels (after / before), 0.0, 0.5);
    const auto& c = road.processor.outputFilter.getCoefficients();
    EXPECT_EQ (c.b0, outputFilter.b0);
    EXPECT_EQ (c.b1, outputFilter.b1);
    EXPECT_EQ (c.b2, outputFilter.b2);
    EXPECT_EQ (c.a1, outputFilter.a1);
    EXPECT_EQ (c.a2, outputFilter.a2);
}

TEST (BlockRoad, CutoffChangedWhileSilentIsInForceFromTheNextNoteStart)
{
    // The cutoff moves while nothing plays; the next note must not start at the old cutoff and
    // sweep down (a click well above the sustained note's level).
    Road road;
    road.set (Param::OscWave, kSawWave);
    road.block (noteOn (57));
    for (int i = 0; i < 10; ++i)
        road.block();
    road.block (noteOff (57));
    for (int i = 0; i < 20; ++i)
        road.block(); // the release has ended

    road.set (Param::Cutoff, kLowCutoff);
    road.block();
    road.out.clear();
    road.block (noteOn (57));
    for (int i = 0; i < 40; ++i)
        road.block();

    const auto ms = [] (double m) { return (size_t) (m * kRate / 1000.0); };
    const double start = rmsOf (road.out, 0, ms (10));
    const double sustained = rmsOf (road.out, ms (300), ms (400));
    std::printf ("first 10 ms of the note vs the sustained note: %+.1f dB\n", decibels (start / sustained));
    ASSERT_GT (sustained, 1.0e-5);
    EXPECT_LT (decibels (start / sustained), 1.0);
}

TEST (BlockRoad, BitCrusherKeepsSilenceSilentAtTwoBits)
{
    // No offset from the crusher: silence in, silence out, also while the output high-pass settles.
    Road road;
    road.set (Param::Bits, 0.0f);
    for (int i = 0; i < 20; ++i)
        road.block();

    float loudest = 0.0f;
    for (float s : road.out)
        loudest = std::max (loudest, std::abs (s));
    EXPECT_EQ (loudest, 0.0f) << "peak " << decibels (loudest) << " dBFS";
}

TEST (BlockRoad, ResendingEveryParameterUnchangedChangesNothing)
{
    // A host's automation lanes send the same values again and again. With held notes, the
    // sequencer's lanes moving the voices, a tempo-synced LFO and the transport playing, a road
    // that gets every parameter's own value again before each block renders exactly what a road
    // left alone renders.
    const auto render = [] (float monoPoly, bool resend)
    {
        Road road;
        road.head.playing = true;
        road.set (Param::MonoPoly, monoPoly);
        road.set (Param::LFOSync, 1.0f);
        road.set (Param::LFORate, 0.35f);
        road.set (Param::LFOAmt, 0.6f);
        road.set (Param::Glide, 0.1f);
        road.set (Param::Cutoff, 0.6f);
        road.set (Param::Resonance, 0.4f);
        road.set (Param::StepperRate, 1.0f / 48.0f);
        road.set (Param::SubOscVol, 0.5f);
        road.set (Param::SubOscTune, 0.15f);

        using Lane = VantrelOrbel::OscillatorVoice2::SequencerLane;
        forEachVoice (road.processor, [] (auto& voice)
        {
            for (int s = 0; s < VantrelOrbel::OscillatorVoice2::kMaxStepCount; ++s)
            {
                voice.waveSteps[(size_t) s] = s % 2 == 0 ? 4 : 1;
                voice.cutoffSteps[(size_t) s] = 300.0f + 500.0f * (float) s;
                voice.resonanceSteps[(size_t) s] = 0.5f + 0.5f * (float) s;
                voice.glideSteps[(size_t) s] = 0.02f * (float) s;
            }
            for (auto lane : { Lane::waveform, Lane::cutoff, Lane::resonance, Lane::glide })
                voice.setLaneOn (lane, true);
        });
        road.processor.laneSwitches[ZaplingAudioProcessor::sampleRateLane] = true;
        for (int s = 0; s < ZaplingAudioProcessor::kNumSteps; ++s)
            road.processor.sampleRateStepValues[(size_t) s] = (float) s / 49.0f;

        road.block();
        juce::MidiBuffer chord;
        for (int note : { 57, 60, 64 })
            chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        road.process (chord);
        for (int i = 0; i < 60; ++i)
        {
            if (resend)
                for (auto* p : road.processor.parameters)
                    p->setValueNotifyingHost (p->getValue());
            road.block();
        }
        return road.out;
    };

    for (const float monoPoly : { 1.0f, 0.0f })
    {
        const auto alone = render (monoPoly, false);
        const auto resent = render (monoPoly, true);
        ASSERT_GT (rmsOf (alone, alone.size() - 8192, alone.size()), 1.0e-3) << "the notes must sound";
        size_t firstDifference = alone.size();
        for (size_t i = 0; i < alone.size() && firstDifference == alone.size(); ++i)
            if (alone[i] != resent[i])
                firstDifference = i;
        EXPECT_EQ (firstDifference, alone.size()) << (monoPoly < 0.5f ? "mono" : "poly") << ": the renders part at sample "
                                                  << firstDifference;
    }
}

TEST (BlockRoad, ABlockLongerThanPreparedRendersAsPreparedBlocksWould)
{
    // A host may send longer blocks than it announced: the road renders them in slices of the
    // prepared size, with every MIDI event in the slice it falls in.
    const auto render = [] (bool oneLongBlock)
    {
        Road road;
        road.set (Param::OscWave, kSawWave);
        road.block();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 5);
        midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90), 2 * kBlock + 7);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 3 * kBlock);
        const int length = 3 * kBlock + 100;

        std::vector<float> out;
        if (oneLongBlock)
        {
            juce::AudioBuffer<float> buffer (2, length);
            buffer.clear();
            road.processor.processBlock (buffer, midi);
            EXPECT_TRUE (midi.isEmpty());
            out.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
            for (int i = 0; i < length; ++i)
                EXPECT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));
        }
        else
        {
            for (int start = 0; start < length; start += kBlock)
            {
                const int n = std::min (kBlock, length - start);
                juce::MidiBuffer part;
                part.addEvents (midi, start, n, -start);
                juce::AudioBuffer<float> buffer (2, n);
                buffer.clear();
                road.processor.processBlock (buffer, part);
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            }
        }
        return out;
    };

    const auto sliced = render (true);
    const auto reference = render (false);
    ASSERT_EQ (sliced.size(), reference.size());
    ASSERT_GT (rmsOf (reference, 2 * kBlock + 7, reference.size()), 1.0e-3);
    for (size_t i = 0; i < sliced.size(); ++i)
        ASSERT_EQ (sliced[i], reference[i]) << "sample " << i;
}

namespace
{
std::unique_ptr<ZaplingAudioProcessor> makeProcessorOfType (juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = std::make_unique<ZaplingAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}
} // namespace

TEST (BlockRoad, TheStandaloneProgramHearsOnlyItsMidiChannel)
{
    struct Case
    {
        bool standalone;
        int channel;
        bool channel1Heard, channel2Heard;
    };

    // The plug-ins leave the channels to the host.
    for (const auto& c : { Case { true, -1, true, true }, Case { true, 2, false, true }, Case { true, 1, true, false },
                           Case { false, 2, true, true } })
    {
        auto processor = makeProcessorOfType (c.standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                           : juce::AudioProcessor::wrapperType_Undefined);
        processor->prepareToPlay (kRate, kBlock);
        processor->midiChannel = c.channel;

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        midi.addEvent (juce::MidiMessage::noteOn (2, 64, 1.0f), 10);
        midi.addEvent (juce::MidiMessage::controllerEvent (3, 7, 100), 20);
        juce::AudioBuffer<float> buffer (2, kBlock);
        processor->processBlock (buffer, midi);

        EXPECT_EQ (processor->keyboardState.isNoteOn (1, 60), c.channel1Heard) << c.standalone << " " << c.channel;
        EXPECT_EQ (processor->keyboardState.isNoteOn (2, 64), c.channel2Heard) << c.standalone << " " << c.channel;
        EXPECT_TRUE (midi.isEmpty());
    }
}

TEST (BlockRoad, TheStandaloneProgramDropsNotesAboveTheMidiRange)
{
    auto processor = makeProcessorOfType (juce::AudioProcessor::wrapperType_Standalone);
    processor->prepareToPlay (kRate, kBlock);

    // A damaged note-on (note byte 200) is dropped; a good one then sounds.
    const juce::uint8 damaged[] = { 0x90, 200, 100 };
    juce::MidiBuffer midi;
    midi.addEvent (damaged, 3, 0);
    juce::AudioBuffer<float> buffer (2, kBlock);
    processor->processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, kBlock), 0.0f);

    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    processor->processBlock (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (0, kBlock), 0.0f);
}

TEST (BlockRoad, BlocksInWhichNothingSoundsRenderTheBitsOfAFullRender)
{
    // A block without MIDI in which no voice sounds skips the synthesiser; a silent block from a
    // crusher without LFO and an output filter at rest skips those too. The reference road gets a
    // program change in every block (which changes nothing but makes the synthesiser render every
    // voice in every block). Both must give the same bits: through notes, their releases, the
    // output filter coming to rest, the silence after it and the notes after that. With the delay
    // on, its echoes keep the rest of the road running.
    const auto run = [] (bool everyBlockRendered, bool delayOn) {
        Road road;
        EXPECT_TRUE (zapling::test::waitUntil ([&road] { return road.processor.delay.isCleared(); }, std::chrono::seconds (10)));

        road.set (Param::OscWave, 0.1f);   // saw
        road.set (Param::Release, 0.02f);
        road.set (Param::LFOWave, 0.1f);   // sine: no random levels
        road.set (Param::LFODest, 0.0f);   // pitch
        road.set (Param::LFOAmt, 0.5f);
        road.set (Param::Bits, 0.3f);
        road.set (Param::SampleRate, 0.1f);
        if (delayOn)
        {
            road.set (Param::DelayWet, 0.4f);
            road.set (Param::DelayFeedback, 0.3f);
        }

        // Notes in blocks 1 and 900, released in blocks 4 and 903: about 10 s of rest between,
        // in which the output high-pass's memory (double precision) runs down to 0.
        for (int b = 0; b < 940; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 1 || b == 900)
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 17);
                midi.addEvent (juce::MidiMessage::noteOn (1, 55, (juce::uint8) 90), 300);
            }
            if (b == 4 || b == 903)
            {
                midi.addEvent (juce::MidiMessage::noteOff (1, 48), 5);
                midi.addEvent (juce::MidiMessage::noteOff (1, 55), 400);
            }
            if (everyBlockRendered)
                midi.addEvent (juce::MidiMessage::programChange (1, 3), 0);
            road.block (midi);
        }
        return road.out;
    };

    for (bool delayOn : { false, true })
    {
        SCOPED_TRACE (delayOn ? "delay on" : "delay off");
        const auto skipped = run (false, delayOn);
        const auto full = run (true, delayOn);
        ASSERT_EQ (skipped.size(), full.size());
        ASSERT_EQ (std::memcmp (skipped.data(), full.data(), skipped.size() * sizeof (float)), 0);

        // The road went silent between the notes (the output filter's memory emptied), and the
        // second notes sound.
        if (! delayOn)
        {
            const auto rest = skipped.begin() + 850 * kBlock;
            const auto loud = std::find_if (rest, rest + 50 * kBlock, [] (float x) { return x != 0.0f || std::signbit (x); });
            EXPECT_TRUE (loud == rest + 50 * kBlock) << "sample " << (loud - skipped.begin()) << ": " << *loud;
        }
        EXPECT_GT (rmsOf (skipped, 901 * kBlock, 903 * kBlock), 1.0e-3);
    }
}

//==============================================================================
namespace
{
/** Level of each 0.1 s window of a held note, from its start. */
std::vector<double> windowLevels (const std::vector<float>& out, size_t noteAt, int windows)
{
    const auto window = (size_t) (0.1 * kRate);
    std::vector<double> levels;
    for (int w = 0; w < windows; ++w)
        levels.push_back (decibels (std::max (1.0e-10, rmsOf (out, noteAt + (size_t) w * window, noteAt + (size_t) (w + 1) * window))));
    return levels;
}
} // namespace

TEST (BlockRoad, ANoteInTheFirstBlockOrTheBlockOfATransportStopSoundsAsOneLater)
{
    // A transport stop ends the notes sounding when it stops; a note that arrives in that block,
    // or in the very first block of a host without a transport (an offline bounce that starts
    // with a note), plays on as a note played later does: the same level in each 0.1 s.
    constexpr int kWindows = 8;
    constexpr int kBlocks = (int) (kWindows * 0.1 * kRate) / kBlock + 2;
    struct Case
    {
        const char* what;
        bool playHead;
        int playingBlocks; // blocks in which the transport plays before it stops
        int noteBlock;
        int noteOffset;
    };
    const Case cases[] {
        { "no transport, sample 0 of the first block", false, 0, 0, 0 },
        { "no transport, the last sample of the first block", false, 0, 0, kBlock - 1 },
        { "a stopped transport, sample 0 of the first block", true, 0, 0, 0 },
        { "the first sample of the block in which the transport stops", true, 4, 4, 0 },
    };

    const auto levelsOf = [] (const Case& c)
    {
        Road road;
        if (! c.playHead)
            road.processor.setPlayHead (nullptr);
        road.head.playing = c.playingBlocks > 0;
        for (int b = 0; b < c.noteBlock + kBlocks; ++b)
        {
            if (b == c.playingBlocks)
                road.head.playing = false;
            juce::MidiBuffer midi;
            if (b == c.noteBlock)
                midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), c.noteOffset);
            road.block (midi);
        }
        return windowLevels (road.out, (size_t) (c.noteBlock * kBlock + c.noteOffset), kWindows);
    };

    const auto reference = levelsOf ({ "no transport, a note in block 10", false, 0, 10, 100 });
    ASSERT_GT (reference.front(), -40.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto levels = levelsOf (c);
        for (int w = 0; w < kWindows; ++w)
            EXPECT_NEAR (levels[(size_t) w], reference[(size_t) w], 0.5) << "window " << w << " (dB)";
    }
}

TEST (BlockRoad, EverySampleIsHeldWithinTwelveDecibelsAboveFullScale)
{
    // Sixteen notes starting together at full volume with both oscillators, under the largest gain
    // boost, would reach far beyond +12 dBFS: the host gets them clipped there.
    Road road;
    road.processor.gainBoost = 4;
    road.set (Param::SubOscVol, 1.0f);
    road.block();
    juce::MidiBuffer midi;
    for (int k = 0; k < 16; ++k)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + k, (juce::uint8) 127), 0);
    road.block (midi);
    for (int i = 0; i < 20; ++i)
        road.block();

    float loudest = 0.0f;
    for (const float x : road.out)
        loudest = std::max (loudest, std::abs (x));
    EXPECT_LE (loudest, ZaplingAudioProcessor::kOutputCeiling);
    EXPECT_GE (loudest, 0.99f * ZaplingAudioProcessor::kOutputCeiling) << "the chord reaches the ceiling";
}

TEST (BlockRoad, AnEffectWhoseMemoryTurnedNonFiniteIsEmptiedWithinTheBlock)
{
    // A NaN that reached the output filter's memory or the delay line would keep the output at NaN
    // for good (the delay feeds its line back to itself). Within the block that shows it, the
    // output is made finite and the stage emptied; the held note then sounds as on a road that
    // never saw the NaN.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::function<void (ZaplingAudioProcessor&)> poison;
    };
    const Case cases[] {
        { "the output filter's memory", [] (ZaplingAudioProcessor& p) { p.outputFilter.setLaneState ({ nan, nan }); } },
        { "the delay line",
          [] (ZaplingAudioProcessor& p) {
              juce::AudioBuffer<float> poisoned (2, kBlock);
              poisoned.clear();
              poisoned.setSample (0, 7, nan);
              p.delay.process (poisoned, kBlock);
          } },
    };

    const auto play = [] (const Case* c)
    {
        Road road;
        // Until its first clear has finished, the delay passes the signal unchanged.
        EXPECT_TRUE (zapling::test::waitUntil ([&road] { return road.processor.delay.isCleared(); }, std::chrono::seconds (10)));
        road.set (Param::DelayTime, 1.0f); // 10 ms: the NaN comes out of the line in the next block
        road.set (Param::DelayWet, 0.5f);
        road.set (Param::DelayFeedback, 0.5f);
        road.block();
        road.block (noteOn (57));
        for (int i = 0; i < 120; ++i)
        {
            if (i == 100 && c != nullptr)
                c->poison (road.processor);
            road.block();
        }
        return road.out;
    };

    const auto clean = play (nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto out = play (&c);
        const auto nonFinite = std::count_if (out.begin(), out.end(), [] (float x) { return ! std::isfinite (x); });
        EXPECT_EQ (nonFinite, 0);
        const auto from = out.size() - 10 * kBlock;
        ASSERT_GT (rmsOf (clean, from, clean.size()), 1.0e-3);
        EXPECT_NEAR (decibels (rmsOf (out, from, out.size()) / rmsOf (clean, from, clean.size())), 0.0, 0.5);
    }
}
