#include "core/PathBytes.h"

#include "core/Utf8.h"

#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

namespace
{
/** The length of the valid UTF-8 sequence at `s` (strict: no overlong forms, no surrogates,
    nothing above U+10FFFF), and its code point; 0 when the bytes there are no such sequence. */
size_t validSequence (const unsigned char* s, size_t left, juce::juce_wchar& codePoint)
{
    const auto lead = s[0];
    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // the range of the second byte

    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;  // no overlong form
        high = lead == 0xed ? 0x9f : 0xbf; // no surrogate
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf; // nothing above U+10FFFF
    }
    else
        return 0;

    if (left < length || s[1] < low || s[1] > high)
        return 0;

    for (size_t i = 2; i < length; ++i)
        if ((s[i] & 0xc0) != 0x80)
            return 0;

    const unsigned leadBits[] = { 0, 0, 0x1f, 0x0f, 0x07 };
    auto value = (juce::juce_wchar) (lead & leadBits[length]);
    for (size_t i = 1; i < length; ++i)
        value = (value << 6) | (juce::juce_wchar) (s[i] & 0x3f);

    codePoint = value;
    return length;
}

/** The UTF-8 of the character that stands for byte b (three bytes: EE BE/BF xx). */
void appendByteCharacter (std::string& out, unsigned char b)
{
    const auto c = (unsigned) PathBytes::byteCharacterBase + b;
    out += (char) (0xe0 | (c >> 12));
    out += (char) (0x80 | ((c >> 6) & 0x3f));
    out += (char) (0x80 | (c & 0x3f));
}
} // namespace

juce::String PathBytes::toText (const char* bytes, size_t size)
{
    if (bytes == nullptr)
        return {};

    size = ::strnlen (bytes, size);
    const auto* s = reinterpret_cast<const unsigned char*> (bytes);
    std::string utf8;
    utf8.reserve (size);

    for (size_t i = 0; i < size;)
    {
        if (s[i] < 0x80)
        {
            utf8 += (char) s[i++];
            continue;
        }

        juce::juce_wchar codePoint = 0;
        const auto length = validSequence (s + i, size - i, codePoint);

        if (length > 0 && (codePoint < firstByteCharacter || codePoint > lastByteCharacter))
        {
            utf8.append (bytes + i, length);
            i += length;
        }
        else
        {
            // Not UTF-8, or a character of the block that stands for bytes: each byte stands alone.
            const auto count = length > 0 ? length : 1;
            for (size_t k = 0; k < count; ++k)
                appendByteCharacter (utf8, s[i + k]);
            i += count;
        }
    }

    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

juce::String PathBytes::toText (const char* nulTerminatedBytes)
{
    return nulTerminatedBytes == nullptr ? juce::String() : toText (nulTerminatedBytes, std::strlen (nulTerminatedBytes));
}

std::string PathBytes::toBytes (const juce::String& text)
{
    // Read byte by byte with the strict check: the framework's decoding takes malformed bytes for
    // characters (an overlong form of a character that stands for a byte among them).
    const auto* s = text.toRawUTF8();
    const auto size = std::strlen (s);
    std::string bytes;
    bytes.reserve (size);

    for (size_t i = 0; i < size;)
    {
        const auto length = Utf8::sequenceLength (s + i, size - i);

        if (length == 0)
        {
            bytes += s[i++];
            continue;
        }

        const auto c = Utf8::decode (s + i, length);
        if (c >= firstByteCharacter && c <= lastByteCharacter)
            bytes += (char) (unsigned char) (c - byteCharacterBase);
        else
            bytes.append (s + i, length);
        i += length;
    }

    return bytes;
}

juce::String PathBytes::wellFormed (const juce::String& text)
{
    if (Utf8::isWellFormed (text))
        return text;

    const auto* s = text.toRawUTF8();
    const auto size = std::strlen (s);
    std::string utf8;
    utf8.reserve (size * 3);

    for (size_t i = 0; i < size;)
    {
        if (const auto length = Utf8::sequenceLength (s + i, size - i); length > 0)
        {
            utf8.append (s + i, length);
            i += length;
        }
        else
        {
            appendByteCharacter (utf8, (unsigned char) s[i++]);
        }
    }

    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

juce::String PathBytes::forDisplay (const juce::String& text)
{
    // Latin-1's printable upper half starts at U+00A0; below it lie control codes.
    constexpr juce::juce_wchar firstPrintableLatin1 = 0xa0;
    constexpr juce::juce_wchar replacement = 0xfffd;

    // Every character of the block starts with the byte 0xEE in UTF-8: most names hold none.
    if (std::strchr (text.toRawUTF8(), '\xee') == nullptr)
        return text;

    juce::String shown;
    shown.preallocateBytes ((size_t) text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();

        if (c >= firstByteCharacter && c <= lastByteCharacter)
            c = c - byteCharacterBase >= firstPrintableLatin1 ? c - byteCharacterBase : replacement;

        shown += juce::String::charToString (c);
    }

    return shown;
}

bool PathBytes::isRegularFile (const juce::String& path)
{
    struct stat info {};
    return path.isNotEmpty() && ::stat (toBytes (path).c_str(), &info) == 0 && S_ISREG (info.st_mode);
}

juce::String PathBytes::realPath (const juce::String& path)
{
    if (path.isEmpty())
        return {};

    char* resolved = ::realpath (toBytes (path).c_str(), nullptr);
    if (resolved == nullptr)
        return {};

    const auto result = toText (resolved);
    std::free (resolved);
    return result;
}
