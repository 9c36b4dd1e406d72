/*
 * Pins how text becomes numbers: whole-text decimals, a number with trailing text, and XML
 * attributes cut to integers. The readers answer with an optional, so refused text is an empty
 * result instead of a zero, while the attribute readers return the caller's fallback. Most checks
 * run over tables of text and expected result, and the text is streamed into the failure message.
 */
#include <gtest/gtest.h>

#include "core/NumberText.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace
{
TEST (NumberText, ReadsPlainDecimalsAndNothingElse)
{
    struct Case
    {
        const char* text;
        std::optional<double> expected;
    };

    // Range is checked on the result: 4.9e-324, the smallest positive double, is accepted, but
    // 1e-400 would become zero and is refused. The exponent 4294967296 is 2^32, which a 32-bit
    // counter would wrap to 0, reading 0.5. The no-break space literal is split because its hex
    // escape would otherwise swallow the 1.
    const std::vector<Case> cases {
        { "0.25", 0.25 },     { " -12 ", -12.0 },        { "+1", 1.0 },          { ".5", 0.5 },
        { "5.", 5.0 },        { "1e-05", 1.0e-5 },       { "2E+3", 2000.0 },     { "-0", -0.0 },
        { "0.1000000000000000055511151231257827", 0.1 }, { "4.9e-324", 4.9e-324 },
        { "1.7976931348623157e308", std::numeric_limits<double>::max() },
        { "", std::nullopt },  { " ", std::nullopt },    { "-", std::nullopt },  { ".", std::nullopt },
        { "+-1", std::nullopt }, { "abc", std::nullopt }, { "nan", std::nullopt }, { "-nan", std::nullopt },
        { "inf", std::nullopt }, { "-Infinity", std::nullopt }, { "1e999", std::nullopt },
        { "0.5e4294967296", std::nullopt }, { "0.5e-4294967296", std::nullopt }, { "1e-400", std::nullopt },
        { "0x10", std::nullopt }, { "1e", std::nullopt }, { "0.5abc", std::nullopt }, { "1,5", std::nullopt },
        { "1 2", std::nullopt }, { "\xc2\xa0" "1", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (NumberText::readDecimal (juce::String::fromUTF8 (c.text)), c.expected) << '"' << c.text << '"';
}

TEST (NumberText, LeadingNumbersKeepWhatFollows)
{
    const auto hz = NumberText::readLeading (" 440.5 Hz ");
    ASSERT_TRUE (hz.has_value());
    EXPECT_EQ (hz->value, 440.5);
    EXPECT_EQ (hz->rest, "Hz");

    // An e without exponent digits belongs to the rest, so this is 2 followed by "em", not a
    // broken exponent.
    const auto em = NumberText::readLeading ("2em");
    ASSERT_TRUE (em.has_value());
    EXPECT_EQ (em->value, 2.0);
    EXPECT_EQ (em->rest, "em");

    for (const char* text : { "1/8T", "-12st", "5k" })
        EXPECT_TRUE (NumberText::readLeading (text).has_value()) << text;
    for (const char* text : { "k5", "nanHz", "1e999Hz", "%" })
        EXPECT_FALSE (NumberText::readLeading (text).has_value()) << text;
}

TEST (NumberText, TextAfterANumberThatIsNotUtf8IsNeverDecoded)
{
    // Bytes held as they came, as in a text made from outside bytes. "2\xf9" is the case the fuzzer
    // found: trimming its rest stepped past the end of the text.
    for (const char* bytes : { "2\xf9", "2 \xf9", "-1e3\xf9 ", "2\xc3", "0.5\xed\xa0\x80", "1\xc0\xae", "7 Hz\xff", "3\xf9\x80\x80\x80" })
    {
        // The explicit byte count builds the string from exactly these bytes, including sequences
        // cut short such as "2\xc3".
        const auto text = juce::String::fromUTF8 (bytes, (int) std::strlen (bytes));
        EXPECT_FALSE (NumberText::readLeading (text).has_value()) << bytes;
        EXPECT_FALSE (NumberText::readDecimal (text).has_value()) << bytes;
    }

    // Well-formed text after the number is still the rest.
    const auto accented = NumberText::readLeading (juce::String::fromUTF8 ("2 \xc3\xa9t\xc3\xa9 "));
    ASSERT_TRUE (accented.has_value());
    EXPECT_EQ (accented->rest, juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"));
}

TEST (NumberText, IntegersAreCutTowardsZeroAndNeverOverflow)
{
    juce::XmlElement e ("A");
    // The cut comes before the range check: 2147483647.9 becomes the largest int, while 2147483648
    // gives the fallback. No accepted row yields -1, so a fallback cannot pass for a parsed
    // number.
    const std::vector<std::pair<const char*, int>> cases {
        { "37.9", 37 },                     { "-7.9", -7 },
        { "-2147483648", std::numeric_limits<int>::min() },
        { "2147483647.9", std::numeric_limits<int>::max() },
        { "2147483648", -1 },               { "-2147483649", -1 },
        { "99999999999999999999", -1 },     { "1e20", -1 },
        { "12abc", -1 },                    { "", -1 },
    };

    for (const auto& [text, expected] : cases)
    {
        e.setAttribute ("n", text);
        EXPECT_EQ (NumberText::integerAttribute (e, "n", -1), expected) << text;
    }
    EXPECT_EQ (NumberText::integerAttribute (e, "missing", 5), 5);
    EXPECT_EQ (NumberText::decimalAttribute (e, "missing", 0.5), 0.5);

    // Unlike the attribute reader, truncate has no fallback: it saturates at both ends and turns
    // NaN into 0. Converting such doubles to an integer directly is undefined in C++.
    EXPECT_EQ (NumberText::truncate (std::numeric_limits<double>::infinity()), NumberText::kLargestTruncated);
    EXPECT_EQ (NumberText::truncate (-1.0e300), -NumberText::kLargestTruncated);
    EXPECT_EQ (NumberText::truncate (std::nan ("")), 0);
    EXPECT_EQ (NumberText::truncate (-2.7), -2);
}
} // namespace
