#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** The check that bytes are well-formed UTF-8, as the standard defines it: no overlong form, no
    surrogate, nothing above U+10FFFF, no sequence cut short.

    The framework's own check lets the first three pass, and its decoding of malformed bytes
    steps past either end of a text (a juce::String made from outside bytes holds them as they
    came). Outside text is checked here before any of it is decoded.

    Any thread, the audio thread included: reads only. */
class Utf8
{
public:
    /** The bytes, all of them (a zero byte is a character here). */
    static bool isWellFormed (const char* bytes, size_t size) noexcept;
    /** The bytes of the text, up to its terminating zero. */
    static bool isWellFormed (const juce::String& text) noexcept;

    /** The length (1 to 4) of the well-formed sequence the bytes start with, 0 when they start
        with none. */
    static size_t sequenceLength (const char* bytes, size_t size) noexcept;
    /** The code point of a well-formed sequence of that length. */
    static juce::juce_wchar decode (const char* sequence, size_t length) noexcept;
};
