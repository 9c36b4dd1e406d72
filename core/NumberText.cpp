#include "core/NumberText.h"

#include "core/Utf8.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace
{
bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/** The length of the number at the start of the text (sign, digits with an optional point, an
    optional exponent), 0 when there is none. */
size_t numberLength (std::string_view text) noexcept
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;

    size_t digits = 0;
    for (; i < text.size() && isDigit (text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && isDigit (text[i]); ++i)
            ++digits;
    if (digits == 0)
        return 0;

    // An exponent only when digits follow the letter: in "5e" or "2em" the letter is the rest.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && isDigit (text[j]))
        {
            while (j < text.size() && isDigit (text[j]))
                ++j;
            i = j;
        }
    }

    return i;
}
} // namespace

std::optional<NumberText::Leading> NumberText::readLeading (const juce::String& text)
{
    // Bytes only: nothing here decodes characters, so malformed text is safe to look at.
    const std::string_view all (text.toRawUTF8());

    size_t start = 0;
    while (start < all.size() && isSpace (all[start]))
        ++start;

    const auto length = numberLength (all.substr (start));
    if (length == 0)
        return std::nullopt;

    // from_chars takes no leading '+'.
    auto number = all.substr (start, length);
    if (number.front() == '+')
        number.remove_prefix (1);

    double value = 0.0;
    const auto [end, error] = std::from_chars (number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size() || ! std::isfinite (value))
        return std::nullopt;

    // The rest is decoded (and trimmed) only once it is known to be UTF-8: the framework steps
    // past the end of a malformed character ("2\xf9").
    const auto rest = all.substr (start + length);
    if (! Utf8::isWellFormed (rest.data(), rest.size()))
        return std::nullopt;

    return Leading { value, juce::String::fromUTF8 (rest.data(), (int) rest.size()).trim() };
}

std::optional<double> NumberText::readDecimal (const juce::String& text)
{
    const auto leading = readLeading (text);
    if (! leading.has_value() || leading->rest.isNotEmpty())
        return std::nullopt;
    return leading->value;
}

double NumberText::decimalAttribute (const juce::XmlElement& element, const juce::String& name, double defaultValue)
{
    if (! element.hasAttribute (name))
        return defaultValue;
    return readDecimal (element.getStringAttribute (name)).value_or (defaultValue);
}

int NumberText::integerAttribute (const juce::XmlElement& element, const juce::String& name, int defaultValue)
{
    const double v = decimalAttribute (element, name, (double) defaultValue);
    // Inside the range of an int before the cast, whose result is otherwise undefined.
    if (! (v > (double) std::numeric_limits<int>::min() - 1.0 && v < (double) std::numeric_limits<int>::max() + 1.0))
        return defaultValue;
    return (int) v;
}

int NumberText::truncate (double value) noexcept
{
    if (std::isnan (value))
        return 0;
    return (int) juce::jlimit ((double) -kLargestTruncated, (double) kLargestTruncated, value);
}
