/*
 * Drives mySynth2 with short MIDI sequences and checks which voices hold a note and which notes
 * the synthesiser remembers, in mono and in poly mode. Each test starts with a fresh fixture of 64
 * recording voices; play() renders one block so that the messages take effect, and the audio
 * itself is discarded. Two views are then compared: the voices' own held flags, and the
 * synthesiser's list of held notes. They can differ, because a poly release stops a voice but
 * leaves its note in the list.
 */
#include "engine/OscillatorSound2.h"
#include "engine/OscillatorVoice2.h"
#include "engine/mySynth2.h"

#include <gtest/gtest.h>

using VantrelOrbel::mySynth2;

namespace
{
constexpr double kRate = 44100.0;
constexpr int kBlock = 64;

/** A voice that remembers whether its last instruction was a start or a stop, so that the tests
    can tell held notes from released ones whatever the voice's own release does. */
struct RecordingVoice : VantrelOrbel::OscillatorVoice2
{
    void startNote (int note, float velocity, juce::SynthesiserSound* s, int wheel) override
    {
        held = true;
        ++starts;
        VantrelOrbel::OscillatorVoice2::startNote (note, velocity, s, wheel);
    }
    // The flag drops even when a tail is allowed, so a voice that is still fading out already
    // counts as released.
    void stopNote (float velocity, bool allowTailOff) override
    {
        held = false;
        VantrelOrbel::OscillatorVoice2::stopNote (velocity, allowTailOff);
    }
    bool held = false;
    int starts = 0;
};

struct SynthFixture : ::testing::Test
{
    void SetUp() override
    {
        for (int i = 0; i < 64; ++i)
            synth.addVoice (new RecordingVoice());
        juce::BigInteger notes;
        // Sets bits 0 to 127, so the one sound answers to every MIDI note.
        notes.setRange (0, 128, true);
        synth.addSound (new VantrelOrbel::OscillatorSound2 (notes));
        synth.setCurrentPlaybackSampleRate (kRate);
    }

    // Places the messages on successive samples 0, 1, 2 and so on, which fixes their order within
    // a single block. A list must stay within kBlock entries, or the later ones would fall outside
    // the rendered range.
    void play (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer midi;
        int pos = 0;
        for (const auto& m : messages)
            midi.addEvent (m, pos++);
        juce::AudioBuffer<float> out (2, kBlock);
        out.clear();
        synth.renderNextBlock (out, midi, 0, kBlock);
    }

    int countSounding() const
    {
        int count = 0;
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (voice (i).held)
                ++count;
        return count;
    }

    // The cast relies on SetUp adding nothing but RecordingVoice objects.
    RecordingVoice& voice (int i) const { return *static_cast<RecordingVoice*> (synth.getVoice (i)); }
    // A voice in its release tail can still report its note, so tests that look for a sounding
    // note also check held.
    int notePlayedBy (int i) const { return synth.getVoice (i)->getCurrentlyPlayingNote(); }

    static juce::MidiMessage on (int note, juce::uint8 velocity = 100) { return juce::MidiMessage::noteOn (1, note, velocity); }
    static juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

    mySynth2 synth;
};
} // namespace

TEST_F (SynthFixture, ThirteenNoteOnsLeaveEightHeldNotesNewestLast)
{
    // Notes 40 to 52 arrive one per block; with room for eight, 40 to 44 drop out, leaving 45 at
    // index 0 and 52 at index 7.
    for (int note = 40; note < 53; ++note)
        play ({ on (note) });

    ASSERT_EQ (synth.getNumHeldNotes(), 8);
    EXPECT_EQ (synth.getHeldNote (0).getNoteNumber(), 45);
    EXPECT_EQ (synth.getHeldNote (7).getNoteNumber(), 52);
}

TEST_F (SynthFixture, VelocityZeroNoteOnReleasesLikeANoteOff)
{
    play ({ on (60) });
    ASSERT_EQ (countSounding(), 1);
    play ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0) });
    EXPECT_EQ (countSounding(), 0);
    EXPECT_EQ (synth.getNumHeldNotes(), 1) << "a release is not a new held note";
}

TEST_F (SynthFixture, MonoReleaseOfNewestFallsBackToPreviousNoteWithoutNoteOff)
{
    synth.setMonoMode (true);
    play ({ on (60), on (64) });
    ASSERT_EQ (notePlayedBy (0), 64);
    EXPECT_EQ (countSounding(), 1) << "mono mode uses the first voice only";

    play ({ off (64) });
    EXPECT_EQ (notePlayedBy (0), 60);
    EXPECT_TRUE (voice (0).held);
    // Counted over the whole test: 60 pressed, 64 pressed, then 60 again when 64 is let go.
    EXPECT_EQ (voice (0).starts, 3) << "the fall-back restarts the first voice on the older note";

    play ({ off (60) });
    EXPECT_EQ (countSounding(), 0);
    EXPECT_EQ (synth.getNumHeldNotes(), 0);
}

TEST_F (SynthFixture, MonoReleaseOfOlderNoteKeepsNewestSounding)
{
    synth.setMonoMode (true);
    // All three messages share one block, so the release of 60 has to leave the list holding 64
    // alone before the block ends.
    play ({ on (60), on (64), off (60) });
    EXPECT_EQ (notePlayedBy (0), 64);
    EXPECT_EQ (countSounding(), 1);
    ASSERT_EQ (synth.getNumHeldNotes(), 1);
    EXPECT_EQ (synth.getHeldNote (0).getNoteNumber(), 64);
}

TEST_F (SynthFixture, PolyPlaysChordsOnSeparateVoicesAndKeepsHeldNotesOnRelease)
{
    play ({ on (60), on (64), on (67) });
    EXPECT_EQ (countSounding(), 3);
    play ({ off (64) });
    EXPECT_EQ (countSounding(), 2);
    EXPECT_EQ (synth.getNumHeldNotes(), 3) << "poly mode removes nothing on a note-off";
}

TEST_F (SynthFixture, RepeatedNoteReleasesTheVoiceAlreadyPlayingIt)
{
    play ({ on (60), on (60) });
    int voicesOnSixty = 0;
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (notePlayedBy (i) == 60 && voice (i).held)
            ++voicesOnSixty;
    EXPECT_EQ (voicesOnSixty, 1);
}

TEST_F (SynthFixture, ChannelPressureAndProgramChangeChangeNothing)
{
    play ({ on (60) });
    play ({ juce::MidiMessage::channelPressureChange (1, 100), juce::MidiMessage::programChange (1, 5) });
    EXPECT_EQ (countSounding(), 1);
    EXPECT_EQ (synth.getNumHeldNotes(), 1);
}

TEST_F (SynthFixture, ModeSwitchEmptiesHeldNotesAndReleasesEveryVoice)
{
    play ({ on (60), on (62) });
    synth.setMonoMode (true);
    // No block is rendered after the switch, so the list must be empty and the voices stopped by
    // the time setMonoMode returns, with the progress flag lowered again.
    EXPECT_EQ (synth.getNumHeldNotes(), 0);
    EXPECT_EQ (countSounding(), 0);
    EXPECT_FALSE (synth.modeSwitchInProgress.load());
}

TEST_F (SynthFixture, SettingTheModeItIsAlreadyInKeepsEveryNote)
{
    // A host automation lane repeats values: only a change of mode may empty the synthesiser.
    for (const bool mono : { false, true })
    {
        synth.setMonoMode (mono);
        play ({ on (60), on (64) });
        const int sounding = countSounding();
        const int held = synth.getNumHeldNotes();
        // Without this, a synthesiser that had lost its notes earlier would pass the comparisons
        // below as 0 == 0.
        ASSERT_GT (sounding, 0);

        synth.setMonoMode (mono);
        EXPECT_EQ (synth.isMono(), mono);
        EXPECT_EQ (countSounding(), sounding) << (mono ? "mono" : "poly");
        EXPECT_EQ (synth.getNumHeldNotes(), held) << (mono ? "mono" : "poly");
        // Silences the voices before the next mode. The poly pass leaves 60 and 64 in the held
        // list, and the real switch to mono at the top of the next pass clears them.
        play ({ off (60), off (64) });
    }
}

TEST_F (SynthFixture, AllNotesOffControllerReleasesEveryNote)
{
    play ({ on (60), on (62) });
    play ({ juce::MidiMessage::allNotesOff (1) });
    EXPECT_EQ (countSounding(), 0);
}

TEST_F (SynthFixture, PolyGlideStartsEveryNoteFromTheNotePressedBefore)
{
    for (int i = 0; i < synth.getNumVoices(); ++i)
        voice (i).setGlide (0.5f);

    // Returns -1 when no held voice plays the note, which keeps that failure apart from 0, the
    // value of a voice with no note to glide from.
    const auto startNoteOf = [this] (int note)
    {
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (notePlayedBy (i) == note && voice (i).held)
                return voice (i).glideStartNote[0].load();
        return -1;
    };

    synth.setMonoMode (false); // a mode switch empties the held notes: no glide start for the next note
    play ({ on (60) });
    EXPECT_EQ (startNoteOf (60), 0);

    play ({ on (64) });
    EXPECT_EQ (startNoteOf (64), 60);

    // Poly note-offs do not shorten the held list, so 64 is still its newest entry when 67
    // arrives.
    play ({ off (60), off (64) });
    play ({ on (67) });
    EXPECT_EQ (startNoteOf (67), 64) << "the last note pressed, even though it was released long ago";
}

TEST_F (SynthFixture, VoicesWithoutGlideGetNoStartNote)
{
    // The same presses as in the glide test, where the second note starts from 60; with no glide
    // set, 0 must remain in all 64 voices.
    play ({ on (60), on (64) });
    for (int i = 0; i < synth.getNumVoices(); ++i)
        EXPECT_EQ (voice (i).glideStartNote[0].load(), 0);
}
