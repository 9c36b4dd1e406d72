#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Decimal numbers read from text that comes from outside: document attributes, settings and
    what a user or a host types as a parameter's value.

    The framework's number readers are not used on such text: they read "nan" and "inf", take
    junk as 0, and one of them overflows a signed exponent (undefined behaviour) on an exponent of
    ten digits. Here a number is an optional sign, digits with an optional decimal point, and an
    optional exponent ("-12", "0.25", ".5", "1e-05"), converted without regard to the locale
    (std::from_chars). Anything else, and any number that a double cannot hold (overflow, or
    underflow to zero), is no number.

    Any thread; allocates nothing but the rest text of readLeading. */
class NumberText
{
public:
    struct Leading
    {
        double value;
        /** The text after the number, white space at both ends removed. */
        juce::String rest;
    };

    /** The number at the start of the text (after white space) and what follows it; nothing when
        the text does not start with a number a double holds, or when what follows is not UTF-8
        (a text made from outside bytes as they came). */
    static std::optional<Leading> readLeading (const juce::String& text);

    /** The whole text as a number (white space around it allowed); nothing for anything else. */
    static std::optional<double> readDecimal (const juce::String& text);

    /** A decimal attribute: the default when it is missing or no number. */
    static double decimalAttribute (const juce::XmlElement& element, const juce::String& name, double defaultValue);

    /** An integer attribute: a decimal cut towards zero ("37.9" is 37); the default when it is
        missing, no number, or outside the range of an int. */
    static int integerAttribute (const juce::XmlElement& element, const juce::String& name, int defaultValue);

    /** A number cut towards zero, saturated to +-kLargestTruncated; 0 for not-a-number. Never casts
        a value an int cannot hold. */
    static int truncate (double value) noexcept;
    static constexpr int kLargestTruncated = 1000000000;
};
