#include <gtest/gtest.h>

#include "core/DocumentReader.h"
#include "core/DocumentWriter.h"
#include "core/FileUrl.h"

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
juce::String rawBytes (const char* bytes) { return juce::String (juce::CharPointer_UTF8 (bytes)); }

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
        { "lone surrogate", "/p/" + of ({ 0xdc00 }), true },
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

    // Values no writer made are kept as they stand.
    for (const char* value : { "file://%4", "file://%zz", "file://a%00b", "file://%C3", "FILE:///a" })
        EXPECT_EQ (DocumentWriter::pathFromAttribute (value), value);
    EXPECT_EQ (DocumentWriter::pathFromAttribute ("file:///a%20b/%c3%a9"), juce::String::fromUTF8 ("/a b/\xc3\xa9"));
}
} // namespace
