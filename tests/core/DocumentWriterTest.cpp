#include <gtest/gtest.h>

#include "core/DocumentReader.h"
#include "core/DocumentWriter.h"
#include "core/FileUrl.h"
#include "core/PathBytes.h"
#include "core/Utf8.h"

#include <cstring>
#include <vector>

namespace
{
juce::String of (std::initializer_list<juce::juce_wchar> characters)
{
    juce::String text;
    for (auto c : characters)
        text += juce::String::charToString (c);
    return text;
}

/** Bytes held in a text as they are, as the framework keeps a name read from the disk. */
juce::String rawBytes (const char* bytes) { return juce::String::fromUTF8 (bytes, (int) std::strlen (bytes)); }

constexpr juce::juce_wchar kReplaced = DocumentWriter::kReplacement;

TEST (DocumentWriter, ReplacesExactlyTheCharactersXmlCannotHold)
{
    struct Case
    {
        const char* name;
        juce::String text;
        juce::String expected;
    };

    const std::vector<Case> cases {
        { "plain", "Cutoff|Pitch Attack", "Cutoff|Pitch Attack" },
        { "tab, line feed, carriage return stay", "a\tb\nc\rd", "a\tb\nc\rd" },
        { "C0 controls", of ({ 'a', 0x1, 0x8, 0xb, 0xc, 0x1b, 0x1f, 'b' }), of ({ 'a', kReplaced, kReplaced, kReplaced, kReplaced, kReplaced, kReplaced, 'b' }) },
        { "non-characters", of ({ 0xfffe, 0xffff, 0xfffd }), of ({ kReplaced, kReplaced, 0xfffd }) },
        { "edges of the planes", of ({ 0xd7ff, 0xe000, 0x10000, 0x10ffff }), of ({ 0xd7ff, 0xe000, 0x10000, 0x10ffff }) },
        { "lone surrogate", of ({ 'x', 0xd800, 'y' }), of ({ 'x', kReplaced, 'y' }) },
        { "malformed bytes", rawBytes ("a\xe2\x82"), of ({ 'a', kReplaced, kReplaced }) },
        { "stray continuation", rawBytes ("\x80" "b"), of ({ kReplaced, 'b' }) },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (DocumentWriter::holdable (c.text), c.expected) << c.name;
        EXPECT_EQ (DocumentWriter::canHold (c.text), c.text == c.expected) << c.name;

        // What the writer leaves is what the reader gives back.
        juce::XmlElement element ("A");
        element.setAttribute ("b", c.text);
        element.createNewChildElement ("c")->addTextElement (c.text);
        DocumentWriter::makeHoldable (element);
        const auto read = DocumentReader::parse (element.toString());
        ASSERT_EQ (read.outcome, DocumentReader::Outcome::accepted) << c.name << ": " << DocumentReader::describe (read.outcome);
        EXPECT_EQ (read.document->getStringAttribute ("b"), c.expected) << c.name;
        // (A carriage return in a text, unlike in an attribute, reads as a line feed: XML's line
        // ends. No document of ours holds text.)
        EXPECT_EQ (read.document->getChildByName ("c")->getAllSubText(), c.expected.replace ("\r", "\n")) << c.name;
    }
}

TEST (DocumentWriter, PathsComeBackExactlyAndPathsXmlCanHoldAreWrittenAsBefore)
{
    struct Case
    {
        const char* name;
        juce::String path;
        bool asUrl;
    };

    const std::vector<Case> cases {
        { "plain", "/home/u/.local/share/Vantrel/Presets/Zapling/Lead 1.vlp", false },
        { "no preset", "none", false },
        { "escaped by XML", juce::String::fromUTF8 ("/p/a&b<c>\"d'\xc3\xa9\t.vlp"), false },
        { "control character", "/p/" + of ({ 'L', 0x1, 0x1b }) + ".vlp", true },
        { "non-character", "/p/" + of ({ 0xffff }) + "%41.vlp", true },
        { "looks like a URL", "file:///p/a.vlp", true },
        { "empty", "", false },
    };

    for (const auto& c : cases)
    {
        const auto attribute = DocumentWriter::pathAttribute (c.path);
        EXPECT_EQ (attribute.startsWith (FileUrl::kPrefix), c.asUrl) << c.name;
        EXPECT_EQ (attribute == c.path, ! c.asUrl) << c.name;
        EXPECT_TRUE (DocumentWriter::canHold (attribute)) << c.name;
        EXPECT_EQ (DocumentWriter::pathFromAttribute (attribute), c.path) << c.name;
    }

    // Values no writer made are no path and are kept as they stand: escapes cut short, a zero
    // byte, and bytes that are not well-formed UTF-8 however leniently they might be read (an
    // overlong ".." among them).
    for (const char* value : { "file://%4", "file://%zz", "file://a%00b", "file://%C3", "FILE:///a",
                               "file:///p/%C0%AE%C0%AE/x.vlp", "file:///p/%E0%80%AE.vlp", "file:///p/%C1%83.vlp",
                               "file:///p/%ED%A0%80.vlp", "file:///p/%ED%BF%BF.vlp", "file:///p/%F4%90%80%80.vlp",
                               "file:///p/caf%E9.vlp", "file:///p/%80.vlp", "file:///p/%F8%88%80%80%80.vlp" })
        EXPECT_EQ (DocumentWriter::pathFromAttribute (value), value);
    EXPECT_EQ (DocumentWriter::pathFromAttribute ("file:///a%20b/%c3%a9"), juce::String::fromUTF8 ("/a b/\xc3\xa9"));
    EXPECT_EQ (DocumentWriter::pathFromAttribute ("file:///p/%EF%BF%BF%F4%8F%BF%BF"), of ({ '/', 'p', '/', 0xffff, 0x10ffff }));
}

TEST (DocumentWriter, APathComesBackAsTheSameBytesWhateverBytesItHolds)
{
    struct Case
    {
        const char* name;
        const char* bytes;     // the file's name, as the system has it
        bool heldAsRawBytesToo; // the framework may hold the path as these bytes (not as the text that stands for them)
    };

    const std::vector<Case> cases {
        { "plain", "Lead 1", true },
        { "UTF-8", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9", true },
        { "Latin-1", "caf\xe9", true },
        { "overlong dots", "\xc0\xae\xc0\xae", true },
        { "surrogate", "\xed\xa0\x80", true },
        { "above U+10FFFF", "\xf4\x90\x80\x80", true },
        { "cut short", "\xe2\x82", true },
        { "stray bytes", "\x80\xbf\xfe\xff", true },
        { "control characters", "\x01\x1b\x7f", true },
        { "control character and Latin-1", "\x01\xe9", true },
        { "looks like a URL", "file:%41", true },
        // A name that really holds a character of the block that stands for bytes: its bytes
        // stand alone in the text; held as raw bytes it would read as that one byte.
        { "character of the byte block", "\xee\xbf\xa9", false },
    };

    const auto check = [] (const std::string& bytes, bool heldAsRawBytesToo, const std::string& name)
    {
        std::vector<juce::String> held { PathBytes::toText (bytes.c_str()) };
        if (heldAsRawBytesToo)
            held.push_back (rawBytes (bytes.c_str()));

        for (const auto& path : held)
        {
            ASSERT_EQ (PathBytes::toBytes (path), bytes) << name;

            const auto attribute = DocumentWriter::pathAttribute (path);
            EXPECT_TRUE (Utf8::isWellFormed (attribute) && DocumentWriter::canHold (attribute)) << name;

            const auto back = DocumentWriter::pathFromAttribute (attribute);
            EXPECT_EQ (PathBytes::toBytes (back), bytes) << name;
            EXPECT_EQ (back, PathBytes::toText (bytes.c_str())) << name;
            EXPECT_EQ (DocumentWriter::pathAttribute (back), attribute) << name << ": written again as it was";
        }
    };

    for (const auto& c : cases)
        check (std::string ("/p/") + c.bytes + ".vlp", c.heldAsRawBytesToo, c.name);

    // Names of any bytes but zero, seeded.
    juce::Random random (3202);
    for (int round = 0; round < 500; ++round)
    {
        std::string bytes = "/p/";
        for (auto n = random.nextInt (12); n >= 0; --n)
            bytes += (char) (1 + random.nextInt (255));

        // (Raw bytes that happen to spell a character of the byte block name that byte instead.)
        const auto raw = rawBytes (bytes.c_str());
        check (bytes, PathBytes::toBytes (raw) == bytes, "random name " + juce::String::toHexString (bytes.data(), (int) bytes.size()).toStdString());
    }
}
} // namespace
