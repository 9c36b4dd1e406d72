#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Paths as "file://" URLs: the path's UTF-8 bytes, every byte outside [A-Za-z0-9/._~-]
    percent-encoded with upper-case hexadecimal digits. The URL is plain ASCII whatever the path
    holds, and the URL of a well-formed text decodes to that text again.

    Any thread (it allocates: never the audio thread). */
class FileUrl
{
public:
    static constexpr const char* kPrefix = "file://";

    /** kPrefix followed by the encoded path. */
    static juce::String fromPath (const juce::String& path);

    /** The path of a URL that starts with kPrefix. Nothing when it does not, when a '%' is not
        followed by two hexadecimal digits, or when the bytes decode to a zero byte or to anything
        that is not well-formed UTF-8 (Utf8: no overlong form, no surrogate, no stray byte). */
    static std::optional<juce::String> toPath (const juce::String& url);
};
