// GoogleTest first: the X11 headers that the framework pulls in define macros such as None.
#include <gtest/gtest.h>

#include "core/OrbelParameter.h"
#include "core/ZaplingAudioProcessor.h"

#include <cmath>
#include <random>
#include <vector>

using Parameter = ZaplingAudioProcessor::OrbelParameter;

namespace
{
// GoogleTest builds a new fixture for each test, so parameter values and modes set in one test
// don't reach the next. Within a test they persist, which is why the loops below call setModes
// again on each pass.
struct ParameterFixture : ::testing::Test
{
    std::unique_ptr<ZaplingAudioProcessor> processor = std::make_unique<ZaplingAudioProcessor>();

    Parameter& param (int index) { return *processor->parameters[(size_t) index]; }

    /** Both sync switches (delay and LFO) and the LFO range. */
    void setModes (bool synced, bool extendedRange)
    {
        param (Parameter::DelaySync).setValue (synced ? 1.0f : 0.0f);
        param (Parameter::LFOSync).setValue (synced ? 1.0f : 0.0f);
        // The range is a plain member of the processor and not a parameter, so it is assigned
        // directly, while the two switches go through setValue.
        processor->lfoRangeExtended = extendedRange;
    }
};

//==============================================================================
TEST_F (ParameterFixture, HostSeesEveryParameterInIndexOrderWithItsNameIdAndDefault)
{
    struct Row
    {
        const char* name;
        float defaultValue;
    };
    // A row's position is the parameter's index, and the index written as text is also its ID.
    // Inserting or moving a row therefore changes the IDs of the rows after it, which hosts use to
    // find a parameter again.
    const std::vector<Row> table {
        { "OscWave", 0.04f },     { "OscFineTune", 0.5f },  { "OscTune", 0.5f },       { "OscVol", 1.0f },
        { "SubOscVol", 0.0f },    { "Attack", 0.01f },      { "Decay", 0.0f },         { "Sustain", 1.0f },
        { "Release", 0.01f },     { "Cutoff", 1.0f },       { "Resonance", 0.0f },     { "MonoPoly", 1.0f },
        { "Glide", 0.0f },        { "DelayTime", 0.0f },    { "DelayFeedback", 0.0f }, { "DelayWet", 0.0f },
        { "DelaySync", 0.5f },    { "Bits", 1.0f },         { "SampleRate", 0.0f },    { "LFORate", 0.0f },
        { "LFOWave", 0.0f },      { "LFODest", 0.0f },      { "LFOAmt", 0.0f },        { "LFOSync", 0.0f },
        { "Bypass", 0.0f },       { "StepperRate", 0.0f },  { "FilterMode", 0.0f },    { "Pitch Attack", 0.0f },
        { "Pitch Decay", 0.0f },  { "Pitch Sustain", 0.0f }, { "Pitch Release", 0.0f }, { "Pitch Amount", 0.5f },
        { "SubOscTune", 0.15f },
    };

    const auto& hostParameters = processor->getParameters();
    // Stops the test on a count mismatch, because the loop below indexes the host's list by the
    // table's length.
    ASSERT_EQ (hostParameters.size(), (int) table.size());

    for (int i = 0; i < (int) table.size(); ++i)
    {
        SCOPED_TRACE (table[(size_t) i].name);
        auto* p = dynamic_cast<Parameter*> (hostParameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p, processor->parameters[(size_t) i]);
        EXPECT_EQ (p->getParameterID(), juce::String (i));
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (100), juce::String (table[(size_t) i].name));
        EXPECT_EQ (p->getDefaultValue(), table[(size_t) i].defaultValue);
        // A processor without a start-up preset holds every default (StepperRate included, after
        // its start-up value 0.25).
        EXPECT_EQ (p->getValue(), table[(size_t) i].defaultValue);
        EXPECT_EQ (Parameter::indexForName (table[(size_t) i].name), i);
        EXPECT_EQ (Parameter::nameForIndex (i), juce::String (table[(size_t) i].name));
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        // Switches such as Bypass and DelaySync are reported as continuous too, with the default
        // step count, so a host may send them any value between 0 and 1.
        EXPECT_FALSE (p->isDiscrete());
        EXPECT_EQ (p->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
    }

    EXPECT_EQ (Parameter::indexForName ("PitchAttack"), -1); // the space is part of the name
    EXPECT_EQ (processor->stepperRateValue.load(), 0.0f);
    // These follow from the defaults above: SubOscTune at 0.15 is tune state 1, shown as "-12",
    // and MonoPoly at 1 means the synth is not mono.
    EXPECT_EQ (processor->subOscTuneState, 1);
    EXPECT_FALSE (processor->synth->isMono());
    // Hosts that have a bypass of their own drive it through the Bypass parameter.
    EXPECT_EQ (processor->getBypassParameter(), processor->parameters[Parameter::Bypass]);
}

//==============================================================================
TEST_F (ParameterFixture, TextFormsOfEveryRow)
{
    struct Case
    {
        int index;
        float x;
        const char* text;
        bool synced = false;
        bool extended = false;
    };
    // Percentages and cents are cut, not rounded: 0.375 shows 37%. Fine tune is (x - 0.5) * 100,
    // so 0.494 gives -0.6 and shows " 0c", while 0.505 gives about 0.5 and shows " +0c". Cutoff
    // runs exponentially from 20 Hz to 20 kHz, so 0.5 is 20 * sqrt(1000), or 632.5 Hz, and the
    // unit changes to kHz between 0.5663 and 0.5664. For the LFO rate, sync takes precedence over
    // the extended range.
    const std::vector<Case> cases {
        { Parameter::OscWave, 0.04f, "0.04" },       { Parameter::OscWave, 1.0f, "1" },
        { Parameter::OscWave, 0.0f, "0" },           { Parameter::MonoPoly, 0.5f, "0.5" },
        { Parameter::StepperRate, 0.25f, "0.25" },   { Parameter::FilterMode, 0.123456f, "0.123456" },
        { Parameter::OscFineTune, 0.494f, " 0c" },   { Parameter::OscFineTune, 0.5f, " 0c" },
        { Parameter::OscFineTune, 1.0f, " +50c" },   { Parameter::OscFineTune, 0.0f, " -50c" },
        { Parameter::OscFineTune, 0.505f, " +0c" },  { Parameter::OscFineTune, 0.25f, " -25c" },
        { Parameter::OscTune, 1.0f, " +24st" },      { Parameter::OscTune, 0.0f, " -24st" },
        { Parameter::OscTune, 0.75f, " +12st" },     { Parameter::OscTune, 0.5f, " 0st" },
        { Parameter::OscVol, 1.0f, " 100% " },       { Parameter::SubOscVol, 0.5f, " 50% " },
        { Parameter::Resonance, 0.0f, " 0% " },      { Parameter::Glide, 0.375f, " 37% " },
        { Parameter::DelayFeedback, 0.999f, " 99% " }, { Parameter::DelayWet, 0.25f, " 25% " },
        { Parameter::Attack, 0.01f, "1%" },          { Parameter::Decay, 0.5f, "50%" },
        { Parameter::Sustain, 1.0f, "100%" },        { Parameter::Release, 0.0f, "0%" },
        { Parameter::LFOAmt, 0.255f, "25%" },        { Parameter::PitchAmount, 0.5f, "50%" },
        { Parameter::PitchAttack, 0.75f, "75%" },
        { Parameter::Cutoff, 0.0f, "20.0Hz" },       { Parameter::Cutoff, 1.0f, "20.0kHz" },
        { Parameter::Cutoff, 0.5f, "632.5Hz" },      { Parameter::Cutoff, 0.5663f, "999.8Hz" },
        { Parameter::Cutoff, 0.5664f, "1.0kHz" },    { Parameter::Cutoff, 0.75f, "3.6kHz" },
        { Parameter::DelayTime, 0.25f, " 25% " },    { Parameter::DelayTime, 0.0f, "BAR", true },
        { Parameter::DelayTime, 0.65f, "1/8T", true }, { Parameter::DelayTime, 1.0f, "1/32T", true },
        { Parameter::DelaySync, 0.49f, "off" },      { Parameter::DelaySync, 0.5f, "on" },
        { Parameter::Bits, 0.0f, "2bits" },          { Parameter::Bits, 1.0f, "16bits" },
        { Parameter::Bits, 0.5f, "9bits" },
        { Parameter::SampleRate, 0.0f, " 1x " },     { Parameter::SampleRate, 1.0f, " 50x " },
        { Parameter::SampleRate, 0.5f, " 25x " },
        { Parameter::LFORate, 0.0f, "0.01Hz" },      { Parameter::LFORate, 1.0f, "50.00Hz" },
        { Parameter::LFORate, 0.5f, "0.71Hz" },      { Parameter::LFORate, 0.25f, "0.08Hz" },
        { Parameter::LFORate, 1.0f, "2000.00Hz", false, true }, { Parameter::LFORate, 0.5f, "4.47Hz", false, true },
        { Parameter::LFORate, 0.3f, "1/4", true },   { Parameter::LFORate, 0.7f, "1/16", true },
        { Parameter::LFORate, 0.0f, "BAR", true, true },
        { Parameter::LFODest, 0.0f, "PITCH" },       { Parameter::LFODest, 0.1f, "VOLUME" }, // 0.1f is above 0.1
        { Parameter::LFODest, 0.15f, "VOLUME" },     { Parameter::LFODest, 0.25f, "CUTOFF" },
        { Parameter::LFODest, 0.3f, "DOWNSAMPLE" },  { Parameter::LFODest, 1.0f, "DOWNSAMPLE" },
        { Parameter::Bypass, 0.0f, "On" },           { Parameter::Bypass, 1.0f, "Off" },
        { Parameter::Bypass, 0.5f, "Off" },
    };

    for (const auto& c : cases)
    {
        // getText receives only the value and a length; the sync switches and the LFO range are
        // read from the processor, so they must be set before the text is asked for.
        setModes (c.synced, c.extended);
        SCOPED_TRACE (Parameter::nameForIndex (c.index) + " at " + juce::String (c.x, 6));
        EXPECT_EQ (param (c.index).getText (c.x, 1024), juce::String (c.text));
        EXPECT_EQ (param (c.index).getText (c.x, 2), juce::String (c.text)); // the length is ignored
    }
}

TEST_F (ParameterFixture, SubOscTuneTextFollowsTheTuneStateNotTheValuePassedIn)
{
    auto& tune = param (Parameter::SubOscTune);
    const std::vector<std::pair<float, const char*>> cases { { 0.0f, "-24" }, { 0.15f, "-12" }, { 0.25f, "0" } };

    for (const auto& [value, text] : cases)
    {
        // setValue moves the tune state, and the text comes from that state. Each state is asked
        // with four unrelated values to show that the argument has no effect, so code wanting the
        // text of a new value must set it first.
        tune.setValue (value);
        for (float x : { 0.0f, 0.15f, 0.5f, 1.0f })
            EXPECT_EQ (tune.getText (x, 1024), juce::String (text)) << "set " << value << ", asked " << x;
    }
}

//==============================================================================
// Where the table's inverse already gives the text back, its result is kept as it is.
TEST_F (ParameterFixture, TableInverseIsKeptWhereItGivesTheTextBack)
{
    struct Case
    {
        int index;
        const char* text;
        float expected;
        bool synced = false;
    };
    // The formulas repeat the inverse in float arithmetic so that the results can be compared
    // exactly. "9bits" is (9 - 2) * 0.071428575, about 0.5, since 2 bits sits at 0 and 16 bits at
    // 1. "1.00Hz" has a logarithm of 0, leaving 4.6051702 / 8.5171928, about 0.54.
    const std::vector<Case> cases {
        { Parameter::LFORate, "1/8T", 0.6f, true },
        { Parameter::LFORate, "BAR", 0.0f, true },
        { Parameter::LFORate, "1.00Hz", (std::log (1.0f) + 4.6051702f) / 8.5171928f },
        { Parameter::OscFineTune, " -3c", -3.0f / 100.0f + 0.5f },
        { Parameter::OscTune, " -12st", -12.0f / 48.0f + 0.5f },
        { Parameter::Cutoff, "500.0Hz", (std::log (500.0f) - 2.9957323f) / 6.907755f },
        { Parameter::Bits, "9bits", 7.0f * 0.071428575f },
        { Parameter::Attack, "50%", 0.5f },
        { Parameter::OscVol, " 25% ", 0.25f },
        { Parameter::Bypass, "On", 0.0f },
        { Parameter::LFODest, "PITCH", 0.0f },
        { Parameter::DelaySync, "off", 0.0f },
        { Parameter::SubOscTune, "-24", -0.24f }, // not clamped here; setValue clamps it
        { Parameter::OscWave, "0", 0.0f },
    };

    for (const auto& c : cases)
    {
        setModes (c.synced, false);
        SCOPED_TRACE (Parameter::nameForIndex (c.index) + " <- \"" + c.text + "\"");
        // Checks the raw inverse first and then the route a host uses, so a failure shows whether
        // the table itself changed or only the step that decides to keep its result.
        EXPECT_EQ (param (c.index).getTableValueForText (c.text), c.expected);
        EXPECT_EQ (param (c.index).getValueForText (c.text), c.expected);
    }
}

// The table's inverse reads a text that is no division name as the middle division; typed, it is
// refused, and a division name with space around it is that division.
TEST_F (ParameterFixture, TheTableReadsAnyTextButATypedTextMustBeAValue)
{
    setModes (true, false);
    auto& rate = param (Parameter::LFORate);
    // A starting value away from 0.5 lets the checks below tell a refused text, which returns the
    // current 0.1, from the table's middle division, which is 0.5.
    rate.setValue (0.1f);

    EXPECT_EQ (rate.getTableValueForText ("5/4"), 0.5f);
    EXPECT_EQ (rate.getTableValueForText ("1/4T "), 0.5f);
    EXPECT_FALSE (rate.valueForTypedText ("5/4").has_value());
    EXPECT_EQ (rate.getValueForText ("5/4"), 0.1f);
    EXPECT_EQ (rate.valueForTypedText ("1/4T "), 0.4f);
    EXPECT_FALSE (rate.valueForTypedText ("0.3").has_value()) << "a number is no division";
}

// Every road that sets a parameter from text (the host's getValueForText, the CLAP adapter, the
// knob's value entry) refuses what is no value of the parameter and leaves the value as it was:
// junk, the non-finite numbers, numbers a float cannot hold and malformed UTF-8 from a host.
TEST_F (ParameterFixture, TextsThatAreNoValueAreRefusedAndChangeNothing)
{
    // Some entries fail only at the last step: 1e39 fits a double but exceeds the float maximum of
    // about 3.4e38, "5k" carries half a unit, and "5 kHz k" has text after a complete one. The
    // last two byte strings hold a three-byte sequence cut short and an overlong encoding of the
    // letter A.
    const std::vector<juce::String> refused {
        "abc", "-", "5k", "", "   ", "nan", "-nan", "NaN", "inf", "-inf", "infinity", "1e999", "-1e999",
        "1e39", "0.5e4294967296", "0x10", "%", "Hz", "12 34", "5 kHz k", "1e", "+-3",
        juce::String (juce::CharPointer_UTF8 ("\x80\x80")), juce::String (juce::CharPointer_UTF8 ("5\xe2")),
        juce::String (juce::CharPointer_UTF8 ("5\xc1\x81")),
    };

    for (bool synced : { false, true })
        for (int index = 0; index < Parameter::numParameters; ++index)
        {
            // Has to run for every parameter, because the loop also visits DelaySync and LFOSync
            // and sets them to 0.37, which would leave the remaining parameters in the wrong mode.
            setModes (synced, false);
            auto& p = param (index);
            p.setValue (0.37f);
            // Read back instead of assuming 0.37, since setValue may store a different value from
            // the one it is given.
            const float before = p.getValue();

            for (const auto& text : refused)
            {
                SCOPED_TRACE (p.getName (100) + (synced ? " synced" : "") + " <- \"" + text + "\"");
                EXPECT_FALSE (p.valueForTypedText (text).has_value());
                EXPECT_FALSE (VantrelOrbel::OrbelParameterBase::valueOfTypedText (p, text).has_value());
                // This call has no way to report a refusal, so it returns the current value; a
                // host that passes the result on to setValue then changes nothing.
                EXPECT_EQ (p.getValueForText (text), before);
                EXPECT_EQ (p.getValue(), before);
            }
        }
}

// A number with the unit the parameter shows, in any case and with space between, is a value.
TEST_F (ParameterFixture, ANumberWithTheParametersUnitIsAValue)
{
    struct Case
    {
        int index;
        const char* text;
        float low, high;
    };
    // Finite numbers outside the parameter's range are accepted and land on the nearest end:
    // 1e30Hz gives 1, and 0Hz gives 0 although its logarithm is not finite. In range, 440 Hz is
    // (ln 440 - 2.9957) / 6.9078, about 0.4475. Where the shown text is cut, a band is allowed
    // because several values share one text.
    const std::vector<Case> cases {
        { Parameter::Cutoff, "440 hz", 0.4474f, 0.4476f },  { Parameter::Cutoff, "5kHz", 0.7992f, 0.7994f },
        { Parameter::Cutoff, "440", 0.4474f, 0.4476f },     { Parameter::Cutoff, "0Hz", 0.0f, 0.0f },
        { Parameter::Cutoff, "1e30Hz", 1.0f, 1.0f },        { Parameter::OscTune, "-12 ST", 0.2395f, 0.2501f },
        { Parameter::Bits, "1e30 bits", 1.0f, 1.0f },       { Parameter::SampleRate, "-1e30x", 0.0f, 0.0f },
        { Parameter::Attack, "50 %", 0.5f, 0.51f },          { Parameter::Resonance, "+7%", 0.07f, 0.08f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (Parameter::nameForIndex (c.index) + " <- \"" + c.text + "\"");
        const auto v = VantrelOrbel::OrbelParameterBase::valueOfTypedText (param (c.index), c.text);
        ASSERT_TRUE (v.has_value());
        EXPECT_GE (*v, c.low);
        EXPECT_LE (*v, c.high);
    }

    // A number is not enough when the unit is another parameter's, is incomplete, or follows a
    // number on a parameter that shows none, as with OscWave.
    for (const auto& [index, text] : std::vector<std::pair<int, const char*>> {
             { Parameter::Cutoff, "5k" }, { Parameter::Cutoff, "440%" }, { Parameter::OscVol, "50Hz" }, { Parameter::OscWave, "3%" } })
        EXPECT_FALSE (param (index).valueForTypedText (text).has_value()) << text;
}

// The texts that the table's inverse reads wrongly, with the value they read back as now.
TEST_F (ParameterFixture, TextsTheTableMisreadsLandOnTheValueShown)
{
    struct Case
    {
        int index;
        const char* text;
        float low, high; // the value set from the text must lie in [low, high]
        bool synced = false;
        bool extended = false;
    };
    // Each band covers values that show the given text. " 8x " starts at 7/49, because the factor
    // is 1 + 49x cut to a whole number, and 9x begins at 8/49. " +0c" must lie above 0.5, since
    // exactly 0.5 shows " 0c". "1000.0Hz" appears only just below the switch to kHz near 0.56632,
    // so its band is far narrower than that of "1.0kHz".
    const std::vector<Case> cases {
        { Parameter::Cutoff, "20.0kHz", 0.9997f, 1.0f },
        { Parameter::Cutoff, "1.0kHz", 0.5663f, 0.5740f },
        { Parameter::Cutoff, "1000.0Hz", 0.5663f, 0.56632f },
        { Parameter::LFORate, "2000.00Hz", 0.9999f, 1.0f, false, true },
        { Parameter::LFORate, "4.47Hz", 0.4999f, 0.5001f, false, true },
        { Parameter::SampleRate, " 8x ", 7.0f / 49.0f, 8.0f / 49.0f },
        { Parameter::SampleRate, " 50x ", 1.0f, 1.0f },
        { Parameter::MonoPoly, "1", 1.0f, 1.0f },
        { Parameter::OscWave, "0.52", 0.52f, 0.52f },
        { Parameter::StepperRate, "0.25", 0.25f, 0.25f },
        { Parameter::OscFineTune, " +7c", 0.57f, 0.58f },
        { Parameter::OscFineTune, " +0c", 0.5f + 1e-6f, 0.51f },
        { Parameter::OscFineTune, " +50c", 1.0f, 1.0f },
        { Parameter::Bypass, "Off", 1.0f, 1.0f },
        { Parameter::Bypass, "off", 1.0f, 1.0f },
        { Parameter::DelaySync, "on", 1.0f, 1.0f },
        { Parameter::LFODest, "CUTOFF", 0.25f, 0.25f },
        { Parameter::LFODest, "DOWNSAMPLE", 0.35f, 0.35f },
        { Parameter::SubOscTune, "-12", 0.15f, 0.15f },
        { Parameter::SubOscTune, "0", 0.25f, 0.25f },
        { Parameter::DelayTime, "1/8T", 0.6f, 0.7f, true },
        { Parameter::DelayTime, "1/32T", 1.0f, 1.0f, true },
        { Parameter::LFORate, "1/32T", 1.0f, 1.0f, true },
        { Parameter::OscVol, "57%", 0.57f, 0.58f },
    };

    for (const auto& c : cases)
    {
        setModes (c.synced, c.extended);
        SCOPED_TRACE (Parameter::nameForIndex (c.index) + " <- \"" + c.text + "\"");
        // The text's value is not clamped; setting it clamps it.
        const float v = Parameter::clampNormalised (param (c.index).getValueForText (c.text));
        EXPECT_GE (v, c.low);
        EXPECT_LE (v, c.high);
    }
}

// A host shows a parameter's text and the user types it back: the value read must show the same
// text again, for every parameter, in every sync state and LFO range.
TEST_F (ParameterFixture, EveryTextShownReadsBackToAValueShowingIt)
{
    // The fixed seed gives the same random values on each run with a given standard library, so a
    // reported miss can be reproduced.
    std::mt19937 random (20261217u);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    std::vector<float> values;
    // Counts steps, not points: the inclusive loop yields 2001 values, 0.0005 apart, with both
    // ends among them.
    constexpr int kGridSteps = 2000;
    for (int i = 0; i <= kGridSteps; ++i)
        values.push_back ((float) i / (float) kGridSteps);
    for (int i = 0; i < 1000; ++i)
        values.push_back (unit (random));
    // Values where a text changes, such as 0.1 to 0.3 for the LFO destination and 0.566330 near
    // the Hz to kHz switch. Each is tried with its three nearest floats on either side, where a
    // rounding slip would show. At 0 and 1 nextafter stops at the limit, so no value leaves the
    // range and a few are repeated.
    for (float edge : { 0.1f, 0.2f, 0.3f, 0.5f, 0.0f, 1.0f, 0.494f, 0.505f, 0.95f, 0.566330f })
        for (int ulps = -3; ulps <= 3; ++ulps)
        {
            float v = edge;
            for (int k = 0; k < std::abs (ulps); ++k)
                v = std::nextafter (v, ulps < 0 ? 0.0f : 1.0f);
            values.push_back (v);
        }

    // Misses are collected instead of failing one by one, because the loops make some 400,000
    // round trips and a single broken formula could flood the log.
    std::vector<juce::String> misses;

    for (bool synced : { false, true })
        for (bool extended : { false, true })
            for (int index = 0; index < Parameter::numParameters; ++index)
            {
                // Set again for each parameter, since the sweep below leaves the sync switches at
                // the last value it tried when their own turn comes.
                setModes (synced, extended);
                auto& p = param (index);

                for (float x : values)
                {
                    p.setValue (x);
                    // Uses the stored value, not x, because setValue may adjust it. The order of
                    // setting and then asking also matters for SubOscTune, whose text follows its
                    // state.
                    const auto shown = p.getText (p.getValue(), 1024);
                    const float read = p.getValueForText (shown);
                    p.setValue (read);
                    const auto again = p.getText (p.getValue(), 1024);

                    // Compares texts, not values: 0.375 shows " 37% " and may read back as any
                    // value that shows 37% again. The limit of 20 bounds the report, and one miss
                    // is enough to fail the test.
                    if (again != shown && misses.size() < 20)
                        misses.push_back (p.getName (100) + (synced ? " synced" : "") + (extended ? " extended" : "")
                                          + ": x=" + juce::String (x, 7) + " \"" + shown + "\" -> "
                                          + juce::String (read, 7) + " \"" + again + "\"");
                }
            }

    // GoogleTest evaluates the streamed message only when the check fails, so the list is joined
    // only if it holds something.
    EXPECT_TRUE (misses.empty()) << juce::StringArray (misses.data(), (int) misses.size()).joinIntoString ("\n");
}
} // namespace
