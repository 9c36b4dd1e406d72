#include <gtest/gtest.h>

#include "core/OrbelParameter.h"
#include "core/ZaplingAudioProcessor.h"
#include "UserFolderSandbox.h"

#include <cmath>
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
