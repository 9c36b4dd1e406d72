#include "core/FileUrl.h"

#include "core/Utf8.h"

#include <cstring>

namespace
{
// Bytes written as they are; every other byte is percent-encoded.
constexpr const char* kPlainCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._~-";
constexpr const char* kHexDigits = "0123456789ABCDEF";
constexpr int kBitsPerHexDigit = 4;
constexpr unsigned char kLowHexDigitMask = 0x0f;

bool isPlain (unsigned char c) noexcept
{
    return c != 0 && std::strchr (kPlainCharacters, c) != nullptr;
}

int hexValue (char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

juce::String FileUrl::fromPath (const juce::String& path)
{
    juce::MemoryOutputStream url;
    url << kPrefix;

    for (auto* byte = path.toRawUTF8(); *byte != 0; ++byte)
    {
        const auto c = (unsigned char) *byte;

        if (isPlain (c))
            url.writeByte ((char) c);
        else
            url << '%' << kHexDigits[c >> kBitsPerHexDigit] << kHexDigits[c & kLowHexDigitMask];
    }

    return url.toString();
}

std::optional<juce::String> FileUrl::toPath (const juce::String& url)
{
    if (! url.startsWith (kPrefix))
        return std::nullopt;

    // The URL was checked to be text when it was read; only its escapes can make other bytes.
    const auto* text = url.toRawUTF8() + std::strlen (kPrefix);
    juce::MemoryOutputStream bytes;

    for (; *text != 0; ++text)
    {
        char byte = *text;

        if (byte == '%')
        {
            const int high = hexValue (text[1]);
            const int low = high < 0 ? -1 : hexValue (text[2]);

            if (low < 0)
                return std::nullopt;

            byte = (char) ((high << kBitsPerHexDigit) | low);
            text += 2;
        }

        if (byte == 0)
            return std::nullopt;

        bytes.writeByte (byte);
    }

    // As strict as the document reader: an overlong form ("%C0%AE" for '.'), a surrogate or a
    // byte that is no character is no path, however the framework would read it.
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getDataSize();
    if (! Utf8::isWellFormed (data, size))
        return std::nullopt;

    return juce::String::fromUTF8 (data, (int) size);
}
