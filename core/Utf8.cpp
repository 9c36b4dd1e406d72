#include "core/Utf8.h"

#include <cstring>

namespace
{
/** One row of the UTF-8 table: the lead bytes of a length, the range of the byte that follows
    them (where overlong forms, surrogates and code points above U+10FFFF are ruled out), and the
    number of continuation bytes. */
struct Lead
{
    unsigned char firstLead, lastLead;
    unsigned char secondLowest, secondHighest;
    size_t continuationBytes;
};

constexpr Lead kLeads[] {
    { 0xc2, 0xdf, 0x80, 0xbf, 1 },
    { 0xe0, 0xe0, 0xa0, 0xbf, 2 }, // below U+0800 would be overlong
    { 0xe1, 0xec, 0x80, 0xbf, 2 },
    { 0xed, 0xed, 0x80, 0x9f, 2 }, // U+D800..U+DFFF are surrogates
    { 0xee, 0xef, 0x80, 0xbf, 2 },
    { 0xf0, 0xf0, 0x90, 0xbf, 3 }, // below U+10000 would be overlong
    { 0xf1, 0xf3, 0x80, 0xbf, 3 },
    { 0xf4, 0xf4, 0x80, 0x8f, 3 }, // above U+10FFFF
};

constexpr unsigned char kFirstNonAscii = 0x80;
constexpr unsigned char kContinuationMask = 0xc0;
constexpr unsigned char kContinuationBits = 0x80;
constexpr unsigned char kPayloadMask = 0x3f;
constexpr int kBitsPerContinuation = 6;
} // namespace

size_t Utf8::sequenceLength (const char* text, size_t size) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    if (size == 0)
        return 0;

    const auto lead = bytes[0];
    if (lead < kFirstNonAscii)
        return 1;

    for (const auto& row : kLeads)
    {
        if (lead < row.firstLead || lead > row.lastLead)
            continue;

        if (size <= row.continuationBytes || bytes[1] < row.secondLowest || bytes[1] > row.secondHighest)
            return 0;

        for (size_t k = 2; k <= row.continuationBytes; ++k)
            if ((bytes[k] & kContinuationMask) != kContinuationBits)
                return 0;

        return row.continuationBytes + 1;
    }

    return 0;
}

juce::juce_wchar Utf8::decode (const char* sequence, size_t length) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (sequence);
    if (length <= 1)
        return (juce::juce_wchar) bytes[0];

    // The lead keeps 7 - length bits, each continuation byte 6.
    auto c = (juce::uint32) (bytes[0] & (0x7f >> length));
    for (size_t k = 1; k < length; ++k)
        c = (c << kBitsPerContinuation) | (juce::uint32) (bytes[k] & kPayloadMask);
    return (juce::juce_wchar) c;
}

bool Utf8::isWellFormed (const char* text, size_t size) noexcept
{
    for (size_t i = 0; i < size;)
    {
        const auto length = sequenceLength (text + i, size - i);
        if (length == 0)
            return false;
        i += length;
    }

    return true;
}

bool Utf8::isWellFormed (const juce::String& text) noexcept
{
    // strlen, not the framework's byte count, which decodes.
    const auto* bytes = text.toRawUTF8();
    return isWellFormed (bytes, std::strlen (bytes));
}
