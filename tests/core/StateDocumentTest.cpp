/*
 * Checks how the processor's settings are saved to and loaded from XML, both as a plain document
 * and as the binary chunk a host stores. Tests build a document from random values or from
 * parametersOnly, load it into a processor, then compare the processor's own fields, the voices'
 * fields and the text or chunk written back. Others compare rendered audio, or feed damaged and
 * foreign input that must leave state, locks and controller bindings as they were. The expected
 * attribute layout is spelled out in expectedDocumentOrder, which must change together with the
 * writer. The random generators have fixed seeds, so a failing round can be repeated.
 */
#include "tests/core/StateTestFixture.h"

#include <functional>
#include <limits>

using namespace zapling::test;

namespace
{
using StateDocumentTest = StateFixture;

// Spells the layout out by hand instead of asking the processor, so an attribute that is renamed,
// moved or dropped there makes the comparison fail. The total is 33 parameters + 8 x 7 lane steps
// + 14 switches and ranges + 8 x 32 wave points = 359.
std::vector<juce::String> expectedDocumentOrder()
{
    std::vector<juce::String> names (documentParameterNames());
    // The step is the outer loop and the lane the inner one, so all seven lanes of step 0
    // (PitchSeq0 to GlideSeq0) come before PitchSeq1.
    for (int i = 0; i < 8; ++i)
        for (const char* lane : { "PitchSeq", "VolumeSeq", "CutoffSeq", "ResonanceSeq", "WaveformSeq", "SRateSeq", "GlideSeq" })
            names.push_back (lane + juce::String (i));
    for (const char* name : { "PitchSeqSwitch", "VolumeSeqSwitch", "CutoffSeqSwitch", "ResonanceSeqSwitch",
                              "WaveformSeqSwitch", "SRateSeqSwitch", "GlideSeqSwitch", "ArpSteps",
                              "EnvelopeSwitch", "Velocity", "Dynamic", "LfoRange", "PitchBendUp", "PitchBendDown" })
        names.push_back (name);
    // Here the points run fastest: CustomWaveA0 to CustomWaveA31, then CustomWaveB0, and so on to
    // CustomWaveH31.
    for (const char* wave : { "A", "B", "C", "D", "E", "F", "G", "H" })
        for (int p = 0; p < 32; ++p)
            names.push_back (juce::String ("CustomWave") + wave + juce::String (p));
    return names;
}

// Keeps the names in the order the element holds them, so comparing two of these lists checks
// order as well as content.
std::vector<juce::String> namesOf (const juce::XmlElement& doc)
{
    std::vector<juce::String> names;
    for (int i = 0; i < doc.getNumAttributes(); ++i)
        names.push_back (doc.getAttributeName (i));
    return names;
}

/** A document holding only the 33 parameter attributes, each at `value`. */
std::unique_ptr<juce::XmlElement> parametersOnly (float value)
{
    auto doc = std::make_unique<juce::XmlElement> ("Zapling_SETTINGS");
    for (const auto& name : documentParameterNames())
        doc->setAttribute (name, (double) value);
    return doc;
}
} // namespace

//==============================================================================================
TEST_F (StateDocumentTest, DocumentAndChunkListEveryAttributeInOrder)
{
    auto p = makeProcessor();
    const auto doc = p->createStateXml();
    ASSERT_TRUE (doc->hasTagName ("Zapling_SETTINGS"));
    EXPECT_EQ (doc->getNumChildElements(), 0);
    // The list comparison already covers the count. The separate check of 359 below pins the
    // number itself, so an attribute added on both sides still has to be acknowledged here.
    EXPECT_EQ (namesOf (*doc), expectedDocumentOrder());
    EXPECT_EQ (doc->getNumAttributes(), 359);

    // The host chunk adds the preset path and the lock texts after the document's own attributes.
    const auto chunk = xmlOfChunk (chunkOf (*p));
    // The pointer is dereferenced below, so a chunk that does not parse has to end the test here.
    ASSERT_NE (chunk, nullptr);
    auto expected = expectedDocumentOrder();
    // These three names and the 33 MidiLearn names that follow bring the chunk to 395 attributes.
    // createStateXml writes none of them, which is why a document taken from it carries no locks,
    // preset or bindings.
    for (const char* name : { "Preset", "ParameterLock", "RandomLock" })
        expected.push_back (name);
    for (const auto& name : documentParameterNames())
        expected.push_back (name + "MidiLearn");
    EXPECT_EQ (namesOf (*chunk), expected);
    for (const auto& name : documentParameterNames())
        EXPECT_EQ (chunk->getIntAttribute (name + "MidiLearn", 0), -1);
}

TEST_F (StateDocumentTest, RandomStatesSurviveChunkToFreshInstanceAttributeForAttribute)
{
    juce::Random random (20261217);
    const juce::StringArray names { "Cutoff", "Pitch Attack", "OscWave", "Bypass", "Sustain" };

    for (int round = 0; round < 12; ++round)
    {
        auto source = randomStateDocument (random);
        const juce::String preset = "/somewhere/Preset " + juce::String (round) + ".vlp";
        // Each round locks a random subset of the names. They are joined in list order, and the
        // loaded list is later expected in that same order.
        juce::StringArray locks;
        for (const auto& n : names)
            if (random.nextBool())
                locks.add (n);
        source->setAttribute ("Preset", preset);
        source->setAttribute ("ParameterLock", locks.joinIntoString ("|"));
        // The chunk always lists RandomLock, so the source needs it too for the attribute lists to
        // match. It is left empty because a loaded RandomLock is not taken over: a new instance
        // writes its own, still empty text.
        source->setAttribute ("RandomLock", "");
        // Distinct controllers (a shared one would go to the later parameter), some unbound.
        std::vector<int> controllers (128);
        for (int c = 0; c < 128; ++c)
            controllers[(size_t) c] = c;
        // Shuffles in place by swapping each slot from the top down with a random slot at or below
        // it. The 128 numbers stay a permutation, so no controller turns up twice.
        for (int c = 127; c > 0; --c)
            std::swap (controllers[(size_t) c], controllers[(size_t) random.nextInt (c + 1)]);
        // About one parameter in three gets -1, meaning unbound. The others take the shuffled
        // number at their own index, which cannot clash with another parameter's.
        for (size_t i = 0; i < documentParameterNames().size(); ++i)
            source->setAttribute (documentParameterNames()[i] + "MidiLearn", random.nextInt (3) == 0 ? -1 : controllers[i]);

        auto first = makeProcessor();
        setChunk (*first, chunkFrom (*source));
        const auto firstChunk = chunkOf (*first);

        // What the first instance writes back is what it was given.
        const auto written = xmlOfChunk (firstChunk);
        ASSERT_NE (written, nullptr);
        const auto given = attributeList (*source);
        const auto back = attributeList (*written);
        // Nothing may be rounded or clamped on the way through, so this also relies on the random
        // document staying inside the accepted ranges.
        EXPECT_EQ (back, given) << "round " << round;
        EXPECT_EQ (first->lockedParameters, locks);
        EXPECT_EQ (first->presetPath, preset);
        // The position in documentParameterNames is used directly as the parameter index of the
        // MIDI learn map, so the two orders have to agree.
        for (size_t i = 0; i < documentParameterNames().size(); ++i)
            EXPECT_EQ (first->midiLearnMap.getControllerFor ((int) i), source->getIntAttribute (documentParameterNames()[i] + "MidiLearn"));

        // A fresh instance given that chunk writes the same chunk again.
        auto second = makeProcessor();
        setChunk (*second, firstChunk);
        EXPECT_EQ (attributeList (*xmlOfChunk (chunkOf (*second))), back) << "round " << round;

        // Every voice holds the lanes, not only the first one that the document is written from.
        const auto voices = voicesOf (*second);
        for (int i = 0; i < 8; ++i)
        {
            const juce::String n (i);
            const auto s = (size_t) i;
            // Samples the first voice, one from the middle and the last, which needs at least 32
            // voices.
            for (auto* v : { voices.front(), voices[31], voices.back() })
            {
                // Source units differ by lane. Pitch and volume reach the voice as written, the
                // waveform goes from display to engine numbering, and glide is a whole percentage
                // that the voice holds as a fraction, so 37 becomes 0.37.
                EXPECT_EQ (v->pitchSteps[s].load(), source->getIntAttribute ("PitchSeq" + n));
                EXPECT_EQ (v->volumeSteps[s].load(), (float) source->getDoubleAttribute ("VolumeSeq" + n));
                EXPECT_EQ (v->waveSteps[s].load(),
                           VantrelOrbel::WaveNumbering::displayToEngine (source->getIntAttribute ("WaveformSeq" + n)));
                EXPECT_FLOAT_EQ (v->glideSteps[s].load(), (float) source->getIntAttribute ("GlideSeq" + n) / 100.0f);
                EXPECT_EQ (v->stepCount.load(), source->getIntAttribute ("ArpSteps"));
                EXPECT_EQ (v->glideLaneOn.load(), source->getIntAttribute ("GlideSeqSwitch") != 0);
                // Wave letters A to H map to indices 0 to 7, so (7, 31) is CustomWaveH31, the last
                // attribute of the document and the likeliest to be lost by a loop that ends too
                // early.
                EXPECT_EQ (v->getCustomWaveValue (7, 31), (float) source->getDoubleAttribute ("CustomWaveH31"));
            }
            // The sample rate lane is read from the processor and not from a voice. Its steps 1 to
            // 50 map to 0 to 1: step 1 gives 0/49 = 0 and step 50 gives 49/49 = 1.
            EXPECT_FLOAT_EQ (second->sampleRateStepValues[s].load(),
                             (float) (source->getIntAttribute ("SRateSeq" + n) - 1) / 49.0f);
            // The processor keeps volume as a percentage while the voices keep the fraction, so
            // 0.25 in the document is 25 here and 0.25 in a voice.
            EXPECT_FLOAT_EQ (second->volumeSteps[s], 100.0f * (float) source->getDoubleAttribute ("VolumeSeq" + n));
        }
    }
}

TEST_F (StateDocumentTest, TwoInstancesGivenOneChunkRenderTheSameAudio)
{
    juce::Random random (77);
    for (int round = 0; round < 3; ++round)
    {
        auto doc = randomStateDocument (random);
        // Four settings are forced after the random fill, because a bypassed, silent or muted
        // patch would make both renders equal without proving anything.
        doc->setAttribute ("Bypass", 0.0);
        doc->setAttribute ("OscVol", 1.0);
        doc->setAttribute ("Sustain", 1.0);
        doc->setAttribute ("VolumeSeqSwitch", 0);

        auto a = makeProcessor();
        auto b = makeProcessor();
        setChunk (*a, chunkFrom (*doc));
        // The second instance gets the chunk written by the first, not the source document, so a
        // value lost or rounded while writing would change its sound.
        setChunk (*b, chunkOf (*a));

        const auto audioA = render (*a, 40);
        const auto audioB = render (*b, 40);
        ASSERT_EQ (audioA.size(), audioB.size());
        float peak = 0.0f;
        for (size_t i = 0; i < audioA.size(); ++i)
        {
            // Compared bit for bit on purpose: both instances should run the same arithmetic on
            // the same settings. The assertion ends the test at the first differing sample, which
            // avoids thousands of repeated messages.
            ASSERT_EQ (audioA[i], audioB[i]) << "round " << round << " sample " << i;
            peak = std::max (peak, std::abs (audioA[i]));
        }
        // Random settings may filter the notes down to a whisper (round 2: about -61 dBFS); the
        // comparison means something as long as they are heard at all.
        EXPECT_GT (peak, 1.0e-4f) << "round " << round << ": nothing was heard";
    }
}

TEST_F (StateDocumentTest, MissingAttributesGiveTheDocumentedDefaults)
{
    auto p = makeProcessor();
    // Move everything away from its default first, so that every default below is really read.
    juce::Random random (5);
    auto away = randomStateDocument (random);
    // The default step is 0, so drawing from 1 to 50 guarantees that each step starts away from
    // it. The values set below differ from their defaults in the same way, for example 3 steps
    // against 8.
    for (int i = 0; i < 8; ++i)
        away->setAttribute ("SRateSeq" + juce::String (i), 1 + random.nextInt (50));
    for (const char* name : { "PitchSeqSwitch", "VolumeSeqSwitch", "CutoffSeqSwitch", "ResonanceSeqSwitch",
                              "WaveformSeqSwitch", "SRateSeqSwitch", "GlideSeqSwitch", "EnvelopeSwitch", "LfoRange" })
        away->setAttribute (name, 1);
    away->setAttribute ("Velocity", 0);
    away->setAttribute ("ArpSteps", 3);
    away->setAttribute ("Dynamic", 2);
    away->setAttribute ("PitchBendUp", 7);
    away->setAttribute ("PitchBendDown", 9);
    p->applyStateXml (away.get(), false);

    // Loading a document with nothing but the parameters must reset everything else. If absent
    // attributes kept their old value, the state applied just before would show through in the
    // checks below.
    p->applyStateXml (parametersOnly (0.5f).get(), false);

    for (int i = 0; i < 8; ++i)
    {
        const auto s = (size_t) i;
        EXPECT_EQ (p->pitchSteps[s], 0);
        EXPECT_EQ (p->volumeSteps[s], 100.0f);
        EXPECT_EQ (p->cutoffSteps[s], 100.0f);
        EXPECT_EQ (p->resonanceSteps[s], 0.0f);
        EXPECT_EQ (p->waveformSteps[s], 0);
        EXPECT_EQ (p->sampleRateSteps[s], 0);
        // The default step 0 lies below the normal range 1 to 50, so the same formula gives (0 -
        // 1) / 49, a negative value no real step can produce.
        EXPECT_FLOAT_EQ (p->sampleRateStepValues[s].load(), -1.0f / 49.0f);
        EXPECT_EQ (p->glideSteps[s], 0.0f);
        for (auto* v : voicesOf (*p))
        {
            EXPECT_EQ (v->pitchSteps[s].load(), 0);
            EXPECT_EQ (v->volumeSteps[s].load(), 1.0f);
            // The default of 100 percent is converted to Hz by an exponential curve, so a small
            // rounding error is allowed around 20000.
            EXPECT_NEAR (v->cutoffSteps[s].load(), 20000.0f, 0.05f);
            EXPECT_EQ (v->resonanceSteps[s].load(), 0.0f);
            EXPECT_EQ (v->waveSteps[s].load(), 0);
            EXPECT_EQ (v->glideSteps[s].load(), 0.0f);
        }
    }
    for (auto& on : p->laneSwitches)
        EXPECT_FALSE (on.load());
    EXPECT_EQ (p->arpSteps, 8);
    EXPECT_FALSE (p->envelopeTarget);
    EXPECT_FALSE (p->lfoRangeExtended);
    EXPECT_TRUE (p->velocityOn);
    EXPECT_EQ (p->velocityCurve, 0);
    EXPECT_EQ (p->pitchBendUp, 2);
    EXPECT_EQ (p->pitchBendDown, 2);
    for (auto* v : voicesOf (*p))
    {
        EXPECT_FALSE (v->pitchLaneOn.load() || v->volumeLaneOn.load() || v->cutoffLaneOn.load()
                      || v->resonanceLaneOn.load() || v->waveLaneOn.load() || v->glideLaneOn.load());
        EXPECT_EQ (v->stepCount.load(), 8);
        EXPECT_TRUE (v->velocitySensitive.load());
        EXPECT_EQ (v->velocityCurve.load(), 0);
        EXPECT_EQ (v->bendUpRange.load(), 2);
        EXPECT_EQ (v->bendDownRange.load(), 2);
        // Uses ASSERT because one wrong reset could otherwise report 256 points for each voice.
        for (int w = 0; w < 8; ++w)
            for (int pt = 0; pt < 32; ++pt)
                ASSERT_EQ (v->getCustomWaveValue (w, pt), 0.0f);
    }
    // The parameters were present in the document, so they must hold its 0.5 and not a default.
    for (auto* parameter : p->parameters)
        EXPECT_EQ (parameter->getValue(), 0.5f) << parameter->getName (50);
}

//==============================================================================================
// One attribute at a time, on top of a parameters-only document: what the processor's copy and
// every voice hold afterwards. Out-of-range values are clamped, values that are not finite numbers
// give the default.
TEST_F (StateDocumentTest, EachAttributeIsConvertedAndKeptInsideItsRange)
{
    struct Case
    {
        const char* attribute;
        const char* text;
        // NaN here means the processor has no copy to compare, as with the custom wave points, and
        // the check is skipped.
        double expectedCopy;                                  // the processor's field
        // Null for settings that are checked on the processor alone, such as the sample rate lane;
        // expectedVoice is then ignored.
        std::function<double (Voice&)> voiceValue;            // every voice's field, or null
        double expectedVoice;
    };
    auto p = makeProcessor();
    auto* proc = p.get();
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // Maps 0 to 100 percent onto 20 Hz to 20 kHz exponentially: 0 gives 20, 50 gives 20 x
    // sqrt(1000), about 632 Hz, and 100 gives 20000.
    const auto cutoffHz = [] (double percent) { return 20.0 * std::pow (1000.0, percent / 100.0); };
    // Finds the processor's field for an attribute name. The lane branches read step 3 whatever
    // digit the name ends with, so lane cases in the table must use step 3.
    const auto copyOf = [proc, nan] (const char* attribute) -> double
    {
        const juce::String a (attribute);
        const auto step = (size_t) 3;
        if (a.startsWith ("PitchSeq")) return proc->pitchSteps[step];
        if (a.startsWith ("VolumeSeq")) return proc->volumeSteps[step];
        if (a.startsWith ("CutoffSeq")) return proc->cutoffSteps[step];
        if (a.startsWith ("ResonanceSeq")) return proc->resonanceSteps[step];
        if (a.startsWith ("WaveformSeq")) return proc->waveformSteps[step];
        if (a.startsWith ("SRateSeq")) return proc->sampleRateSteps[step];
        if (a.startsWith ("GlideSeq")) return proc->glideSteps[step];
        if (a == "ArpSteps") return proc->arpSteps;
        if (a == "Dynamic") return proc->velocityCurve;
        if (a == "PitchBendUp") return proc->pitchBendUp;
        if (a == "PitchBendDown") return proc->pitchBendDown;
        if (a == "Velocity") return proc->velocityOn ? 1 : 0;
        if (a == "EnvelopeSwitch") return proc->envelopeTarget ? 1 : 0;
        if (a == "LfoRange") return proc->lfoRangeExtended ? 1 : 0;
        if (a == "Cutoff") return proc->parameters[Parameter::Cutoff]->getValue();
        if (a == "Resonance") return proc->parameters[Parameter::Resonance]->getValue();
        // NaN is never near a number, so a table row with a real expected copy but no branch above
        // fails instead of passing unnoticed.
        return nan;
    };
    const auto pitch = [] (Voice& v) { return (double) v.pitchSteps[3].load(); };
    const auto volume = [] (Voice& v) { return (double) v.volumeSteps[3].load(); };
    const auto cutoff = [] (Voice& v) { return (double) v.cutoffSteps[3].load(); };
    const auto resonance = [] (Voice& v) { return (double) v.resonanceSteps[3].load(); };
    const auto wave = [] (Voice& v) { return (double) v.waveSteps[3].load(); };
    const auto glide = [] (Voice& v) { return (double) v.glideSteps[3].load(); };
    const auto steps = [] (Voice& v) { return (double) v.stepCount.load(); };
    const auto curve = [] (Voice& v) { return (double) v.velocityCurve.load(); };
    const auto bendUp = [] (Voice& v) { return (double) v.bendUpRange.load(); };
    const auto bendDown = [] (Voice& v) { return (double) v.bendDownRange.load(); };
    const auto sensitive = [] (Voice& v) { return v.velocitySensitive.load() ? 1.0 : 0.0; };
    const auto customC7 = [] (Voice& v) { return (double) v.getCustomWaveValue (2, 7); };

    // Rows give the text, the processor's copy and the voice's value. Whole-number fields drop the
    // fraction toward zero: "-7.9" gives -7, and Velocity "0.5" gives 0, which is off. CutoffSeq
    // takes values below 1 as fractions and others as percentages, so "0.999" is 99.9 while "1" is
    // 1. An out-of-range waveform falls back to 0 instead of the nearest limit. Infinity gives the
    // default, not the limit: PitchBendUp "inf" is 2, while "48" is clamped to 12.
    const std::vector<Case> cases {
        { "PitchSeq3", "12", 12, pitch, 12 },            { "PitchSeq3", "99", 24, pitch, 24 },
        { "PitchSeq3", "-99", -24, pitch, -24 },         { "PitchSeq3", "99999999999999999999", 24, pitch, 24 },
        { "PitchSeq3", "nan", 0, pitch, 0 },             { "PitchSeq3", "-7.9", -7, pitch, -7 },
        { "VolumeSeq3", "0.25", 25, volume, 0.25 },      { "VolumeSeq3", "2", 100, volume, 1 },
        { "VolumeSeq3", "-1", 0, volume, 0 },            { "VolumeSeq3", "inf", 100, volume, 1 },
        { "VolumeSeq3", "1e300", 100, volume, 1 },
        { "CutoffSeq3", "0.5", 50, cutoff, cutoffHz (50) },  // a fraction
        { "CutoffSeq3", "0", 0, cutoff, 20 },            { "CutoffSeq3", "1", 1, cutoff, cutoffHz (1) },
        { "CutoffSeq3", "100", 100, cutoff, 20000 },     { "CutoffSeq3", "150", 100, cutoff, 20000 },
        { "CutoffSeq3", "-5", 0, cutoff, 20 },           { "CutoffSeq3", "-0.5", 0, cutoff, 20 },
        { "CutoffSeq3", "nan", 100, cutoff, 20000 },     { "CutoffSeq3", "-inf", 100, cutoff, 20000 },
        { "CutoffSeq3", "1e-5", 0.001, cutoff, cutoffHz (0.001) }, { "CutoffSeq3", "0.999", 99.9, cutoff, cutoffHz (99.9) },
        { "CutoffSeq3", "1e-40", 1e-38, cutoff, 20 },
        { "ResonanceSeq3", "0.5", 50, resonance, 0.5 },  { "ResonanceSeq3", "7", 100, resonance, 1 },
        { "ResonanceSeq3", "-2", 0, resonance, 0 },      { "ResonanceSeq3", "nan", 0, resonance, 0 },
        { "WaveformSeq3", "14", 14, wave, 10 },          { "WaveformSeq3", "10", 10, wave, 16 },
        { "WaveformSeq3", "25", 25, wave, 25 },          { "WaveformSeq3", "30", 0, wave, 0 },
        { "WaveformSeq3", "-1", 0, wave, 0 },            { "WaveformSeq3", "nan", 0, wave, 0 },
        { "SRateSeq3", "50", 50, nullptr, 0 },           { "SRateSeq3", "99", 50, nullptr, 0 },
        { "SRateSeq3", "-3", 0, nullptr, 0 },            { "SRateSeq3", "inf", 0, nullptr, 0 },
        { "GlideSeq3", "37.9", 37, glide, 0.37 },        { "GlideSeq3", "250", 100, glide, 1 },
        { "GlideSeq3", "-4", 0, glide, 0 },              { "GlideSeq3", "nan", 0, glide, 0 },
        { "ArpSteps", "3", 3, steps, 3 },                { "ArpSteps", "0", 1, steps, 1 },
        { "ArpSteps", "9", 8, steps, 8 },                { "ArpSteps", "nan", 8, steps, 8 },
        { "Dynamic", "1", 1, curve, 1 },                 { "Dynamic", "5", 2, curve, 2 },
        { "Dynamic", "-1", 0, curve, 0 },                { "Dynamic", "inf", 0, curve, 0 },
        { "PitchBendUp", "48", 12, bendUp, 12 },         { "PitchBendUp", "-3", 0, bendUp, 0 },
        { "PitchBendUp", "inf", 2, bendUp, 2 },          { "PitchBendDown", "1e9", 12, bendDown, 12 },
        { "PitchBendDown", "nan", 2, bendDown, 2 },      { "PitchBendDown", "5", 5, bendDown, 5 },
        { "Velocity", "0", 0, sensitive, 0 },            { "Velocity", "nan", 1, sensitive, 1 },
        { "Velocity", "0.5", 0, sensitive, 0 },          { "EnvelopeSwitch", "1", 1, nullptr, 0 },
        { "LfoRange", "1", 1, nullptr, 0 },              { "LfoRange", "nan", 0, nullptr, 0 },
        { "CustomWaveC7", "0.5", nan, customC7, 0.5 },   { "CustomWaveC7", "3", nan, customC7, 0.75 },
        { "CustomWaveC7", "-1", nan, customC7, -0.75 },  { "CustomWaveC7", "nan", nan, customC7, 0 },
        { "Cutoff", "7", 1, nullptr, 0 },                { "Cutoff", "-1", 0, nullptr, 0 },
        { "Cutoff", "nan", 1, nullptr, 0 },              { "Cutoff", "inf", 1, nullptr, 0 }, // default 1
        { "Resonance", "0.25", 0.25, nullptr, 0 },       { "Resonance", "-inf", 0, nullptr, 0 }, // default 0
        // Malformed and overflowing numbers give the default, not what their first digits say.
        { "Cutoff", "0.5e4294967296", 1, nullptr, 0 },   { "Cutoff", "0.5e-99999999999", 1, nullptr, 0 },
        { "Resonance", "0.25abc", 0, nullptr, 0 },       { "Resonance", "0x1", 0, nullptr, 0 },
        { "VolumeSeq3", "abc", 100, volume, 1 },         { "VolumeSeq3", "", 100, volume, 1 },
        { "ArpSteps", "3 steps", 8, steps, 8 },          { "PitchBendUp", "5,5", 2, bendUp, 2 },
        { "Velocity", "0 or 1", 1, sensitive, 1 },       { "CustomWaveC7", "-0.5.5", nan, customC7, 0 },
    };

    for (const auto& c : cases)
    {
        auto doc = parametersOnly (0.5f);
        doc->removeAttribute (c.attribute);
        doc->setAttribute (c.attribute, c.text);
        // Start from a state that differs from the expected one wherever it can.
        juce::Random otherRandom (99);
        auto other = randomStateDocument (otherRandom);
        // 42 is not an expected result of any CutoffSeq3 row, so a value that was never read
        // cannot pass by chance.
        other->setAttribute ("CutoffSeq3", 42.0);
        p->applyStateXml (other.get(), false);
        p->applyStateXml (doc.get(), false);

        const auto label = juce::String (c.attribute) + "=\"" + c.text + "\"";
        if (! std::isnan (c.expectedCopy))
        {
            // The tolerance is 1.0e-4 absolute up to magnitude 1 and relative above it, which
            // allows 2 Hz at 20000 Hz but only 0.0001 for a glide of 0.37.
            EXPECT_NEAR (copyOf (c.attribute), c.expectedCopy, 1.0e-4 * std::max (1.0, std::abs (c.expectedCopy))) << label;
        }
        if (c.voiceValue)
        {
            // A mismatch ends the whole test, not just this case, since ASSERT returns from the
            // test body. The label names the row that failed.
            for (auto* v : voicesOf (*p))
                ASSERT_NEAR (c.voiceValue (*v), c.expectedVoice, 1.0e-4 * std::max (1.0, std::abs (c.expectedVoice))) << label;
        }

        // Once read, the value is written so that it reads back as itself, however often the
        // state is saved and loaded again.
        const auto written = p->stateText();
        // Counting starts at 2 because applying the document above was the first load. The text is
        // always compared with the first one written, and the loop stops at the first difference
        // so that a case reports it once.
        for (int load = 2; load <= 4; ++load)
        {
            p->applyStateText (written);
            if (p->stateText() != written)
            {
                ADD_FAILURE() << label << " is written otherwise after load " << load;
                break;
            }
        }
    }
}

//==============================================================================================
TEST_F (StateDocumentTest, NoDocumentMakesTheEngineProduceNonFiniteOrUnboundedOutput)
{
    // Every attribute at one extreme text; each document must render what its clamped (or, for
    // values that are not numbers, its default) equivalent renders, and stay finite and bounded.
    const std::vector<juce::String> extremes { "nan", "inf", "-inf", "1e308", "-1e308", "1e39", "-0" };
    juce::Random random (3);
    // Only the attribute names of this document are used; its random values are all replaced by
    // the extreme text.
    const auto reference = randomStateDocument (random);

    for (const auto& text : extremes)
    {
        auto doc = std::make_unique<juce::XmlElement> ("Zapling_SETTINGS");
        for (int i = 0; i < reference->getNumAttributes(); ++i)
            doc->setAttribute (reference->getAttributeName (i), text);
        // Set after the loop so that they replace the extreme text. Otherwise bypass or zero
        // volume could hide bad output from the render.
        doc->setAttribute ("Bypass", 0);
        doc->setAttribute ("OscVol", 1);

        auto p = makeProcessor();
        setChunk (*p, chunkFrom (*doc));

        // What the processor now writes is itself a plain, in-range document.
        const auto written = p->createStateXml();
        // Looks at the text that would be saved, so a non-finite value is found even where the
        // render would not make it audible.
        for (int i = 0; i < written->getNumAttributes(); ++i)
        {
            const double v = written->getAttributeValue (i).getDoubleValue();
            ASSERT_TRUE (std::isfinite (v)) << text << " " << written->getAttributeName (i);
        }

        // Writing it again into a fresh instance gives the same audio: the reading is idempotent.
        auto again = makeProcessor();
        // Fed from the chunk p wrote, not from the extreme document, and done before either
        // instance renders, so both start from equal settings with no notes played.
        setChunk (*again, chunkOf (*p));
        const auto audio = render (*p, 30);
        const auto audioAgain = render (*again, 30);
        EXPECT_EQ (audio, audioAgain) << text;
        for (float s : audio)
        {
            ASSERT_TRUE (std::isfinite (s)) << text;
            // Two full-scale oscillators, +12 dB of boost at most and filter resonance stay far below.
            ASSERT_LT (std::abs (s), 64.0f) << text;
        }
    }
}

TEST_F (StateDocumentTest, ForeignOrBrokenChunksChangeNothingAtAll)
{
    juce::Random random (424242);
    auto p = makeProcessor();
    auto state = randomStateDocument (random);
    state->setAttribute ("Preset", "/a/b.vlp");
    state->setAttribute ("ParameterLock", "Cutoff|Pitch Attack");
    setChunk (*p, chunkFrom (*state));
    // The reference is what the processor writes after loading, so each later check compares like
    // with like, even if loading had adjusted a value.
    const auto before = attributeList (*xmlOfChunk (chunkOf (*p)));
    const auto locksBefore = p->lockedParameters;

    // Checks the written chunk and also the three members behind it, since the parsed lock list
    // could change while the text it came from stays the same.
    const auto expectUnchanged = [&] (const juce::String& what)
    {
        EXPECT_EQ (attributeList (*xmlOfChunk (chunkOf (*p))), before) << what;
        EXPECT_EQ (p->lockedParameters, locksBefore) << what;
        EXPECT_EQ (p->presetPath, "/a/b.vlp") << what;
        EXPECT_EQ (p->lockText, "Cutoff|Pitch Attack") << what;
    };

    // 1 MB of random bytes, with and without the framework's chunk header in front.
    juce::MemoryBlock noise (1 << 20);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    p->setStateInformation (noise.getData(), (int) noise.getSize());
    expectUnchanged ("random bytes");
    static_cast<juce::uint32*> (noise.getData())[0] = 0x21324356; // the framework's XML chunk marker
    // The length field counts the text after the 8-byte header, here 1048576 - 8 = 1048568. With
    // marker and length both plausible, the random bytes get as far as the XML parser instead of
    // being refused at the header.
    static_cast<juce::uint32*> (noise.getData())[1] = (juce::uint32) noise.getSize() - 8;
    p->setStateInformation (noise.getData(), (int) noise.getSize());
    expectUnchanged ("random bytes behind a chunk header");
    p->setStateInformation (nullptr, 0);
    // 9 bytes is the header plus a single byte of text, the smallest chunk that still has any text
    // to parse.
    p->setStateInformation (noise.getData(), 9);
    expectUnchanged ("empty and tiny chunks");

    // Another document of every attribute, under other root tags.
    auto other = randomStateDocument (random);
    other->setAttribute ("Preset", "/elsewhere.vlp");
    other->setAttribute ("ParameterLock", "Bypass");
    // The tags are one letter short, in another case, longer by a word, and unrelated: the root
    // tag has to match exactly, including case.
    for (const char* tag : { "Zapling_SETTING", "zapling_settings", "Zapling_GLOBAL_SETTINGS", "Other" })
    {
        other->setTagName (tag);
        setChunk (*p, chunkFrom (*other));
        expectUnchanged (tag);
        // Loading through the chunk and applying the element directly are separate ways in, so
        // each has to refuse the tag.
        p->applyStateXml (other.get(), false);
        expectUnchanged (juce::String (tag) + " applied directly");
    }
    p->applyStateXml (nullptr, false);
    expectUnchanged ("null document");

    // The chunk of that other document cut short anywhere before its end.
    other->setTagName ("Zapling_SETTINGS");
    const auto whole = chunkFrom (*other);
    for (int cut = 0; cut < 400; ++cut)
    {
        // Gives lengths from 9 to the full size minus 4, so there is always some text after the
        // header and the end is always missing.
        const int length = 9 + random.nextInt ((int) whole.getSize() - 12);
        p->setStateInformation (whole.getData(), length);
        // The framework's length field still claims the whole text.
        ASSERT_EQ (attributeList (*xmlOfChunk (chunkOf (*p))), before) << "cut at " << length;
    }
    // The loop compares only the chunk contents. This also covers the lock list, the lock text and
    // the preset path after all 400 cuts.
    expectUnchanged ("truncated chunks");
}

TEST_F (StateDocumentTest, HostChunkCarriesPresetPathAndLocks)
{
    struct Case
    {
        const char* lockText;
        juce::StringArray expected;
    };
    const std::vector<Case> cases {
        { "", {} },
        { "Cutoff", { "Cutoff" } },
        { "Cutoff|Pitch Attack|Bypass", { "Cutoff", "Pitch Attack", "Bypass" } },
        { "\"Cutoff|Glide\"", { "\"Cutoff", "Glide\"" } }, // quotes are not special
    };

    // One processor serves all cases, so each load must replace the previous locks and not add to
    // them.
    auto p = makeProcessor();
    // Set on the processor itself, because the chunk's RandomLock is not read. Each chunk below
    // carries "Cutoff" there, and finding "kept" afterwards proves it was ignored.
    p->randomLockText = "kept";
    for (const auto& c : cases)
    {
        auto doc = parametersOnly (0.25f);
        doc->setAttribute ("Preset", "C:\\Presets\\Lead.vlp");
        doc->setAttribute ("ParameterLock", c.lockText);
        doc->setAttribute ("RandomLock", "Cutoff");
        setChunk (*p, chunkFrom (*doc));

        EXPECT_EQ (p->lockedParameters, c.expected) << c.lockText;
        // The text is kept beside the parsed list and written back unchanged, so stray quotes
        // survive a save.
        EXPECT_EQ (p->lockText, c.lockText);
        EXPECT_EQ (p->presetPath, "C:\\Presets\\Lead.vlp");
        EXPECT_EQ (p->randomLockText, "kept"); // not read back

        const auto chunk = xmlOfChunk (chunkOf (*p));
        EXPECT_EQ (chunk->getStringAttribute ("ParameterLock"), c.lockText);
        EXPECT_EQ (chunk->getStringAttribute ("RandomLock"), "kept");
        EXPECT_EQ (chunk->getStringAttribute ("Preset"), "C:\\Presets\\Lead.vlp");
    }

    // A chunk without the host attributes empties the locks and the preset path.
    setChunk (*p, chunkFrom (*parametersOnly (0.25f)));
    EXPECT_TRUE (p->lockedParameters.isEmpty());
    EXPECT_TRUE (p->lockText.isEmpty());
    EXPECT_TRUE (p->presetPath.isEmpty());
}

TEST_F (StateDocumentTest, ChunkBindingsReplaceTheUsersAndRewriteTheMidiLearnFileOnce)
{
    auto p = makeProcessor();
    const auto file = p->midiLearnMap.getMidiLearnFile();
    const auto controllerOf = [&p] (int index) { return p->midiLearnMap.getControllerFor (index); };

    struct Case
    {
        const char* text;
        int expected;
    };
    // Only 0 to 127 are controllers. A number outside that range unbinds the parameter instead of
    // being clamped, so "128" gives -1 and not 127, while "12.7" is cut to 12.
    const std::vector<Case> cases {
        { "74", 74 }, { "0", 0 }, { "127", 127 }, { "128", -1 }, { "-5", -1 },
        { "nan", -1 }, { "1e9", -1 }, { "12.7", 12 }, { "abc", -1 }, { "74abc", -1 }, // no number: no controller
    };
    for (const auto& c : cases)
    {
        // Gives each round a binding the chunk does not mention, so there is something to unbind
        // and the file really has to change.
        p->midiLearnMap.setBinding (Parameter::Resonance, 20);
        // createStateXml writes no MidiLearn attributes, so the one added next is the only binding
        // in the chunk.
        auto doc = p->createStateXml();
        doc->setAttribute ("CutoffMidiLearn", c.text);
        // Read after setBinding, so that a write caused by that call is not counted as the
        // chunk's.
        const int writesBefore = p->midiLearnMap.getNumFileWrites();
        setChunk (*p, chunkFrom (*doc));

        EXPECT_EQ (controllerOf (Parameter::Cutoff), c.expected) << c.text;
        EXPECT_EQ (controllerOf (Parameter::Resonance), -1) << "a chunk without its attribute unbinds it";
        // Loading changes several bindings but must write the file once, after all of them, not
        // once for each parameter.
        EXPECT_EQ (p->midiLearnMap.getNumFileWrites(), writesBefore + 1) << c.text;

        const auto stored = juce::parseXML (file);
        ASSERT_NE (stored, nullptr);
        // The file lists bound parameters only, under the plain name without the MidiLearn suffix.
        // With Resonance unbound, that leaves one attribute, or none when the Cutoff text was
        // refused.
        EXPECT_EQ (stored->getNumAttributes(), c.expected >= 0 ? 1 : 0) << c.text;
        if (c.expected >= 0)
        {
            EXPECT_EQ (stored->getIntAttribute ("Cutoff", -1), c.expected);
        }
    }

    // A foreign or broken chunk leaves the bindings and the file alone.
    p->midiLearnMap.setBinding (Parameter::PitchAttack, 33);
    const auto fileText = file.loadFileAsString();
    const int writes = p->midiLearnMap.getNumFileWrites();
    auto foreign = p->createStateXml();
    foreign->setTagName ("Other_SETTINGS");
    setChunk (*p, chunkFrom (*foreign));
    const auto whole = chunkFrom (*p->createStateXml());
    // Right tag, but the last 20 bytes are missing. Neither this chunk nor the foreign one names a
    // controller, so accepting either would unbind PitchAttack and rewrite the file, which the
    // checks below would show.
    p->setStateInformation (whole.getData(), (int) whole.getSize() - 20);
    EXPECT_EQ (controllerOf (Parameter::PitchAttack), 33);
    EXPECT_EQ (p->midiLearnMap.getNumFileWrites(), writes);
    EXPECT_EQ (file.loadFileAsString(), fileText);
}
