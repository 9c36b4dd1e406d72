#include "core/DocumentWriter.h"

#include "core/FileUrl.h"
#include "core/PathBytes.h"
#include "core/Utf8.h"

#include <cstring>

bool DocumentWriter::isXmlCharacter (juce::juce_wchar c) noexcept
{
    const auto u = (juce::uint32) c;
    return u == 0x9 || u == 0xa || u == 0xd || (u >= 0x20 && u <= 0xd7ff) || (u >= 0xe000 && u <= 0xfffd)
           || (u >= 0x10000 && u <= 0x10ffff);
}

namespace
{
constexpr unsigned char kContinuationMask = 0xc0;
constexpr unsigned char kContinuationBits = 0x80;

/** The bytes of a malformed character: as many as its lead byte announces when that many follow
    it (a surrogate, an overlong form), else the one byte. */
size_t malformedLength (const char* text, size_t size) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    const auto lead = bytes[0];
    const size_t announced = lead >= 0xf0 && lead < 0xf8 ? 4 : (lead >= 0xe0 && lead < 0xf0 ? 3 : (lead >= 0xc0 && lead < 0xe0 ? 2 : 1));
    if (announced > size)
        return 1;
    for (size_t k = 1; k < announced; ++k)
        if ((bytes[k] & kContinuationMask) != kContinuationBits)
            return 1;
    return announced;
}

/** Calls f (bytes, length, holdable) for each character of the text; a malformed one is a
    character XML cannot hold. Bytes only: a text may hold malformed UTF-8 (a file name read from
    the disk, or a surrogate the framework encoded), which the framework's decoding steps through
    past its end. */
template <typename Function>
void forEachCharacter (const juce::String& text, Function&& f)
{
    const auto* bytes = text.toRawUTF8();
    const auto size = std::strlen (bytes);

    for (size_t i = 0; i < size;)
    {
        const auto length = Utf8::sequenceLength (bytes + i, size - i);
        if (length == 0)
        {
            const auto skipped = malformedLength (bytes + i, size - i);
            f (bytes + i, skipped, false);
            i += skipped;
            continue;
        }

        f (bytes + i, length, DocumentWriter::isXmlCharacter (Utf8::decode (bytes + i, length)));
        i += length;
    }
}
} // namespace

bool DocumentWriter::canHold (const juce::String& text)
{
    bool all = true;
    forEachCharacter (text, [&all] (const char*, size_t, bool holdable) { all = all && holdable; });
    return all;
}

juce::String DocumentWriter::holdable (const juce::String& text)
{
    if (canHold (text))
        return text;

    const auto replacement = juce::String::charToString (kReplacement);
    juce::MemoryOutputStream result;

    forEachCharacter (text, [&] (const char* sequence, size_t length, bool holdable)
    {
        if (holdable)
            result.write (sequence, length);
        else
            result << replacement;
    });

    return result.toUTF8();
}

void DocumentWriter::makeHoldable (juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (const auto& value = element.getAttributeValue (i); ! canHold (value))
            element.setAttribute (element.getAttributeName (i), holdable (value));

    // The documents are a root with a few levels at most (DocumentReader::kMaxDepth).
    for (auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
        {
            if (! canHold (child->getText()))
                child->setText (holdable (child->getText()));
        }
        else
        {
            makeHoldable (*child);
        }
    }
}

juce::String DocumentWriter::pathAttribute (const juce::String& path)
{
    // A path held as the system's bytes is written as the text that stands for them, which names
    // the same file and which the strict URL reader takes back.
    const auto text = PathBytes::wellFormed (path);
    if (canHold (text) && ! text.startsWith (FileUrl::kPrefix))
        return text;
    return FileUrl::fromPath (text);
}

juce::String DocumentWriter::pathFromAttribute (const juce::String& value)
{
    return FileUrl::toPath (value).value_or (value);
}
