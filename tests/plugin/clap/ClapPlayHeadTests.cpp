/*
 * Feeds hand-made CLAP transport events to a ClapPlayHead and checks the JUCE position it reports.
 * The sequence is sample rate first, then the transport of a block, then optionally an offset
 * inside that block, and last getPosition. The event's numbers agree with one another, so beats,
 * seconds and samples can be checked against the same moment. The cases cover a null transport,
 * unmarked fields, impossible values and movement within a block.
 */
#include "plugin/clap/ClapPlayHead.h"

#include <clap/fixedpoint.h>

#include <gtest/gtest.h>

namespace
{
constexpr double kRate = 48000.0;

// Fills in the fields whatever the flags say, so a value that is absent from the result was left
// out because of its flag and not because the field was zero.
clap_event_transport_t makeTransport (uint32_t flags)
{
    clap_event_transport_t t {};
    // Positional order: size, time in the block, event space, type, flags.
    t.header = { sizeof (t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    t.flags = flags;
    t.tempo = 150.0;
    // CLAP stores beats and seconds as fixed-point integers. At 150 bpm there are 2.5 beats a
    // second, so beat 10.5 falls at 10.5 / 2.5 = 4.2 s.
    t.song_pos_beats = static_cast<clap_beattime> (10.5 * CLAP_BEATTIME_FACTOR);
    t.song_pos_seconds = static_cast<clap_sectime> (4.2 * CLAP_SECTIME_FACTOR);
    // In 3/4, three full bars take 9 beats, so bar number 3, counted from zero, starts at beat 9.
    // The position 10.5 lies inside that bar and inside the loop from 8 to 16.
    t.bar_start = 9 * CLAP_BEATTIME_FACTOR;
    t.bar_number = 3;
    t.loop_start_beats = 8 * CLAP_BEATTIME_FACTOR;
    t.loop_end_beats = 16 * CLAP_BEATTIME_FACTOR;
    t.tsig_num = 3;
    t.tsig_denom = 4;
    return t;
}

constexpr uint32_t kEverything = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE
                               | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE
                               | CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_IS_RECORDING
                               | CLAP_TRANSPORT_IS_LOOP_ACTIVE;
} // namespace

TEST (ClapPlayHead, WithoutTransportThereIsNoPosition)
{
    ClapPlayHead head;
    head.setSampleRate (kRate);
    head.setTransport (nullptr);
    EXPECT_FALSE (head.getPosition().hasValue());

    const auto t = makeTransport (kEverything);
    head.setTransport (&t);
    EXPECT_TRUE (head.getPosition().hasValue());

    head.setTransport (nullptr);
    EXPECT_FALSE (head.getPosition().hasValue()) << "a later block without transport forgets the old one";
}

TEST (ClapPlayHead, EveryFieldTheHostGivesIsConverted)
{
    ClapPlayHead head;
    head.setSampleRate (kRate);
    const auto t = makeTransport (kEverything);
    head.setTransport (&t);
    const auto p = head.getPosition();
    // The position is dereferenced from here on, so an empty one has to stop the test.
    ASSERT_TRUE (p.hasValue());

    EXPECT_DOUBLE_EQ (*p->getBpm(), 150.0);
    EXPECT_EQ (p->getTimeSignature()->numerator, 3);
    EXPECT_EQ (p->getTimeSignature()->denominator, 4);
    EXPECT_DOUBLE_EQ (*p->getPpqPosition(), 10.5);
    EXPECT_DOUBLE_EQ (*p->getPpqPositionOfLastBarStart(), 9.0);
    EXPECT_EQ (*p->getBarCount(), 3);
    EXPECT_DOUBLE_EQ (p->getLoopPoints()->ppqStart, 8.0);
    EXPECT_DOUBLE_EQ (p->getLoopPoints()->ppqEnd, 16.0);
    // 4.2 has no exact fixed-point form and the cast cuts off the remainder, an error of about
    // 3e-10 s. 10.5 beats is exact, hence the strict comparison above.
    EXPECT_NEAR (*p->getTimeInSeconds(), 4.2, 1.0e-9);
    // 4.2 s times 48000 is 201600. The stored time is a trace below 4.2, so the conversion must
    // round; cutting off the fraction would give 201599.
    EXPECT_EQ (*p->getTimeInSamples(), 201600);
    EXPECT_TRUE (p->getIsPlaying());
    EXPECT_TRUE (p->getIsRecording());
    EXPECT_TRUE (p->getIsLooping());
}

TEST (ClapPlayHead, FieldsTheHostDoesNotMarkAreLeftOut)
{
    struct Case
    {
        uint32_t flags;
        bool bpm, signature, ppq, seconds, playing;
    };

    const Case cases[] {
        { 0, false, false, false, false, false },
        { CLAP_TRANSPORT_HAS_TEMPO, true, false, false, false, false },
        { CLAP_TRANSPORT_HAS_TIME_SIGNATURE, false, true, false, false, false },
        { CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING, false, false, true, false, true },
        { CLAP_TRANSPORT_HAS_SECONDS_TIMELINE, false, false, false, true, false },
    };

    for (const auto& c : cases)
    {
        ClapPlayHead head;
        head.setSampleRate (kRate);
        const auto t = makeTransport (c.flags);
        head.setTransport (&t);
        const auto p = head.getPosition();
        ASSERT_TRUE (p.hasValue());
        SCOPED_TRACE (c.flags);
        EXPECT_EQ (p->getBpm().hasValue(), c.bpm);
        EXPECT_EQ (p->getTimeSignature().hasValue(), c.signature);
        EXPECT_EQ (p->getPpqPosition().hasValue(), c.ppq);
        EXPECT_EQ (p->getTimeInSeconds().hasValue(), c.seconds);
        // The sample position is derived from the seconds timeline, so the two appear and vanish
        // together.
        EXPECT_EQ (p->getTimeInSamples().hasValue(), c.seconds);
        EXPECT_EQ (p->getIsPlaying(), c.playing);
        // No row sets the loop flag, so the loop points must be absent although the event holds a
        // start and an end.
        EXPECT_FALSE (p->getLoopPoints().hasValue());
    }
}

TEST (ClapPlayHead, ImpossibleTempoAndSignatureAreDropped)
{
    ClapPlayHead head;
    head.setSampleRate (kRate);
    auto t = makeTransport (kEverything);

    for (const double tempo : { 0.0, -120.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        // The flags still announce a tempo and a signature, so the values themselves have to be
        // checked. Zero, negative, NaN and infinite tempos are refused, as is a signature with
        // numerator 0.
        t.tempo = tempo;
        t.tsig_num = 0;
        head.setTransport (&t);
        const auto p = head.getPosition();
        ASSERT_TRUE (p.hasValue());
        EXPECT_FALSE (p->getBpm().hasValue()) << tempo;
        EXPECT_FALSE (p->getTimeSignature().hasValue());
        // One bad field must not cost the others; the beat position survives.
        EXPECT_TRUE (p->getPpqPosition().hasValue());
    }
}

TEST (ClapPlayHead, SubBlocksOfAPlayingBlockSeeTheirOwnPosition)
{
    ClapPlayHead head;
    head.setSampleRate (kRate);
    auto t = makeTransport (kEverything);
    head.setTransport (&t);

    head.setBlockOffset (4800); // 0.1 s into the block: 0.25 beats at 150 bpm
    auto p = head.getPosition();
    EXPECT_EQ (*p->getTimeInSamples(), 201600 + 4800);
    EXPECT_NEAR (*p->getTimeInSeconds(), 4.3, 1.0e-9);
    EXPECT_NEAR (*p->getPpqPosition(), 10.75, 1.0e-9);

    // a stopped transport does not move
    t.flags &= ~static_cast<uint32_t> (CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_IS_RECORDING);
    head.setTransport (&t);
    // The offset is set again because handing over a transport clears it. Without this line the
    // stopped case would pass even if the offset were wrongly applied.
    head.setBlockOffset (4800);
    p = head.getPosition();
    EXPECT_EQ (*p->getTimeInSamples(), 201600);
    EXPECT_DOUBLE_EQ (*p->getPpqPosition(), 10.5);

    // a new transport starts again from its own position
    t.flags |= CLAP_TRANSPORT_IS_PLAYING;
    head.setTransport (&t);
    // No offset is set after this transport. A leftover 4800 from the step before would show up as
    // 206400.
    EXPECT_EQ (*head.getPosition()->getTimeInSamples(), 201600);
}
