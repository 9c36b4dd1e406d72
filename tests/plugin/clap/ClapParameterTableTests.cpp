// gtest first: the X11 headers that JUCE pulls in define None
#include <gtest/gtest.h>

#include "plugin/clap/ClapParameterTable.h"

#include "core/GlobalSettings.h"
#include "core/OrbelParameter.h"
#include "core/ZaplingAudioProcessor.h"

#include <cmath>

namespace
{
// Carries an ID text for the table to read. The value methods return constants, since the tests
// that use it compare only ids and parameter pointers.
struct IdParameter final : juce::AudioProcessorParameterWithID
{
    // The ID text doubles as the display name; the 1 is JUCE's version hint and takes no part in
    // the text.
    explicit IdParameter (const juce::String& id) : AudioProcessorParameterWithID (juce::ParameterID (id, 1), id) {}
    float getValue() const override { return 0.0f; }
    void setValue (float) override {}
    float getDefaultValue() const override { return 0.0f; }
    float getValueForText (const juce::String&) const override { return 0.0f; }
};

// Derives from the base class that has no ID text, so the table has to find an id for it some
// other way.
struct PlainParameter final : juce::AudioProcessorParameter
{
    float getValue() const override { return 0.0f; }
    void setValue (float) override {}
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int) const override { return "plain"; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String&) const override { return 0.0f; }
};

struct ParameterProcessor final : juce::AudioProcessor
{
    // addParameter takes ownership and numbers parameters in the order of the calls, so the
    // position in ids is the parameter index. The plain one, if wanted, comes last: after four ids
    // it has index 4.
    explicit ParameterProcessor (const juce::StringArray& ids, bool addPlain = false)
    {
        for (auto& id : ids)
            addParameter (new IdParameter (id));

        if (addPlain)
            addParameter (new PlainParameter());
    }

    const juce::String getName() const override { return "test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace

TEST (ClapParameterTable, DecimalIdsKeepTheirNumberOthersHashStablyBelowTheInvalidId)
{
    struct Case
    {
        // expected counts only where direct is true. The 0 in the hashed rows is a filler that is
        // not compared; those rows check just the range and the repeatability.
        const char* id;
        bool direct;
        clap_id expected;
    };

    const Case cases[] {
        { "0", true, 0 },
        { "32", true, 32 },
        { "2147483647", true, 2147483647u },
        { "2147483648", false, 0 },   // above 31 bits: hashed
        { "12345678901", false, 0 },  // too long for a number
        { "-1", false, 0 },
        { "cutoff", false, 0 },
        { "", false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto id = ClapParameterTable::idForText (c.id);
        // 0x80000000 is 2^31, so direct and hashed ids both stay within 31 bits and cannot equal
        // CLAP_INVALID_ID, the largest 32-bit value. 2147483647 is the last number that passes
        // through unchanged.
        EXPECT_LT (id, 0x80000000u);
        EXPECT_EQ (id, ClapParameterTable::idForText (c.id)) << "the same text gives the same id";

        if (c.direct)
        {
            EXPECT_EQ (id, c.expected);
        }
    }

    // The hash is sensitive to case, so texts that differ only in a capital letter remain two
    // parameters.
    EXPECT_NE (ClapParameterTable::idForText ("cutoff"), ClapParameterTable::idForText ("Cutoff"));
}

TEST (ClapParameterTable, MapsIndicesAndIdsBothWays)
{
    // The first two ids equal their indices, while "17" at index 2 and "gain" at index 3 do not. A
    // table that mixed up index and id would pass on the former and fail on the latter.
    ParameterProcessor processor ({ "0", "1", "17", "gain" }, true);
    const ClapParameterTable table (processor);
    ASSERT_EQ (table.size(), 5u);

    const auto& params = processor.getParameters();

    for (uint32_t i = 0; i < table.size(); ++i)
    {
        // These compare pointers, so the table must hand back the processor's own objects. Index
        // to id and id to parameter have to close the circle for the numeric, the hashed and the
        // plain entry alike.
        EXPECT_EQ (table.parameterAt (i), params[(int) i]);
        EXPECT_EQ (table.find (table.idAt (i)), params[(int) i]);
        EXPECT_EQ (table.idOf ((int) i), table.idAt (i));
    }

    EXPECT_EQ (table.idAt (2), 17u);
    EXPECT_EQ (table.idAt (3), ClapParameterTable::idForText ("gain"));
    EXPECT_EQ (table.idAt (4), 4u) << "a parameter without an ID text uses its index";

    // Index 5 is one past the end. A bad index gives a null parameter or CLAP_INVALID_ID, and an
    // unknown id gives null, so callers can test the result instead of checking the range first.
    EXPECT_EQ (table.parameterAt (5), nullptr);
    EXPECT_EQ (table.idAt (5), CLAP_INVALID_ID);
    EXPECT_EQ (table.idOf (-1), CLAP_INVALID_ID);
    EXPECT_EQ (table.find (5), nullptr);
    EXPECT_EQ (table.find (CLAP_INVALID_ID), nullptr);
}

TEST (ClapParameterTable, IdsThatCollideFallBackToIndices)
{
    // "5" and "05" both read as 5; the table must still tell the parameters apart
    ParameterProcessor processor ({ "05", "1", "5" });
    const ClapParameterTable table (processor);

    for (uint32_t i = 0; i < table.size(); ++i)
    {
        // The expected ids are 0, 1 and 2, not 5, 1 and 5. "1" sits at index 1, so its id is the
        // same by either rule.
        EXPECT_EQ (table.idAt (i), i);
        EXPECT_EQ (table.find (i), processor.getParameters()[(int) i]);
    }
}

// The host's typed text reaches the parameter through the same conversion as the knob's value
// entry, and the framework's VST2 client (getValueForText) gets the same value, or the current
// one for a text that is no value.
TEST (ClapParameterTable, TypedTextTakesTheOneConversionOfEveryRoad)
{
    // Processors made here would otherwise start a news download.
    orbel::GlobalSettings ("Zapling", "Vantrel").setMakerInt (orbel::GlobalSettings::notificationsKey, 0, true);
    ZaplingAudioProcessor processor;
    const ClapParameterTable table (processor);

    // A mix of plain numbers, numbers with units, words, and texts that are no finite number.
    // Which of them count as a value depends on the parameter, so the loop demands only that the
    // conversions agree.
    const char* texts[] { "abc", "-", "5k", "", "nan", "-nan", "inf", "1e999", "0.5", "440Hz", "50%", " -12st", "on", "PITCH" };

    for (uint32_t i = 0; i < table.size(); ++i)
    {
        auto& parameter = *table.parameterAt (i);
        parameter.setValue (0.37f);
        // Read back instead of assuming 0.37, because a parameter may hold a slightly different
        // value from the one it was given. The comparison further down is exact.
        const float before = parameter.getValue();

        for (const char* text : texts)
        {
            SCOPED_TRACE (parameter.getName (100) + " <- \"" + text + "\"");
            const auto clap = ClapParameterTable::valueForText (parameter, text);
            const auto typed = VantrelOrbel::OrbelParameterBase::valueOfTypedText (parameter, text);

            // An assertion that ends the test, since the lines below dereference both optionals on
            // the strength of this one check.
            ASSERT_EQ (clap.has_value(), typed.has_value());
            if (typed.has_value())
            {
                // Widening a float to double is exact, so plain equality is right here and no
                // tolerance is needed.
                EXPECT_EQ (*clap, (double) *typed);
                // getValueForText may answer outside 0 to 1; only after clamping must it equal the
                // typed value.
                EXPECT_EQ (juce::jlimit (0.0f, 1.0f, parameter.getValueForText (text)), *typed);
            }
            else
            {
                // getValueForText returns a bare float and cannot say "no value", so it answers
                // with the current value, and setting that changes nothing.
                EXPECT_EQ (parameter.getValueForText (text), before);
            }
        }
    }

    // The enum value is used as a table index, which works only while the enum follows the order
    // in which the processor adds its parameters.
    const auto* cutoff = table.parameterAt (ZaplingAudioProcessor::OrbelParameter::Cutoff);
    // The loop above would also pass if both conversions wrongly accepted these texts, so the
    // refusal is pinned down here for one parameter. "5k" must fail as a whole rather than be read
    // as 5, and "1e999" is beyond the range of a double.
    for (const char* text : { "abc", "-", "5k", "", "nan", "-nan", "inf", "1e999" })
        EXPECT_FALSE (ClapParameterTable::valueForText (*cutoff, text).has_value()) << text;
}
