/*
 * Runs the PathBytes conversions over a table of byte strings, then over one real file on disk.
 * The first test turns each byte string into text and back, and also checks the display form,
 * which loses information because different bytes share U+FFFD. The second test creates a file
 * whose name is not UTF-8 with a plain POSIX call, then looks it up through the converted text.
 */
#include <gtest/gtest.h>

#include "core/PathBytes.h"
#include "tests/core/UserFolderSandbox.h"

#include <string>

#include <fcntl.h>
#include <unistd.h>

// The way between the bytes of file names and the text the program holds: lossless both ways,
// valid UTF-8 unchanged, the text always valid UTF-8 that XML can hold.

namespace
{
// Walks the text code point by code point. The ranges are the characters XML 1.0 allows, so
// U+0001, a surrogate or U+FFFE makes the result false, and an empty text passes.
bool isValidXmlText (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool allowed = c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff)
                             || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
        if (! allowed)
            return false;
    }

    return true;
}
} // namespace

TEST (PathBytes, EveryNameComesBackByteForByteAndValidUtf8ReadsAsItself)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* shown; // UTF-8
    };

    // For display, an undecodable byte from 0xA0 up shows as the Latin-1 letter (0xE9 as U+00E9),
    // one from 0x80 to 0x9F as U+FFFD. The block in the last two rows is U+EF80 to U+EFFF. A name
    // that really spells one of its characters is taken as three single bytes, otherwise two
    // different names could give one text.
    const Case cases[] = {
        { "plain", "/presets/Lead 1.vlp", "/presets/Lead 1.vlp" },
        { "UTF-8 accents, a euro, an emoji", "Lead\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80.vlp", "Lead\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80.vlp" },
        { "Latin-1", "Lead\xe9.vlp", "Lead\xc3\xa9.vlp" },
        { "Latin-1 at the end of a folder", "/B\xe4nk/x.vlp", "/B\xc3\xa4nk/x.vlp" },
        { "a C1 control byte", "a\x85z", "a\xef\xbf\xbdz" },
        { "bytes never in UTF-8", "\xff\xfe\xc0\xc1", "\xc3\xbf\xc3\xbe\xc3\x80\xc3\x81" },
        { "an overlong slash", "a\xc0\xafz", "a\xc3\x80\xc2\xafz" },
        { "an overlong A", "\xc1\x81", "\xc3\x81\xef\xbf\xbd" },
        { "a surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xef\xbf\xbd" },
        { "above U+10FFFF", "\xf4\x90\x80\x80", "\xc3\xb4\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "a sequence cut short", "\xe2\x82.vlp", "\xc3\xa2\xef\xbf\xbd.vlp" },
        { "a lone continuation byte", "\xa9", "\xc2\xa9" },
        { "a character of the block that stands for bytes", "\xee\xbe\x80\xee\xbf\xbf", "\xc3\xae\xc2\xbe\xef\xbf\xbd\xc3\xae\xc2\xbf\xc2\xbf" },
        { "the character just below that block", "\xee\xbd\xbf", "\xee\xbd\xbf" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto text = PathBytes::toText (c.bytes.data(), c.bytes.size());

        EXPECT_EQ (PathBytes::toBytes (text), c.bytes) << "back to the same bytes";
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()));
        EXPECT_TRUE (isValidXmlText (text));
        EXPECT_EQ (PathBytes::forDisplay (text), juce::String::fromUTF8 (c.shown));

        // Bytes that are valid UTF-8, outside the block, are the text they spell.
        if (juce::String (c.what).startsWith ("plain") || juce::String (c.what).startsWith ("UTF-8")
            || juce::String (c.what).startsWith ("the character just below"))
        {
            EXPECT_EQ (text, juce::String::fromUTF8 (c.bytes.data(), (int) c.bytes.size()));
        }
    }

    // The text of bytes reads back as the same text.
    const std::string latin1 = "Lead\xe9.vlp";
    const auto text = PathBytes::toText (latin1.c_str());
    EXPECT_EQ (PathBytes::toText (PathBytes::toBytes (text).c_str()), text);
    EXPECT_EQ (PathBytes::toText (nullptr), juce::String());
}

TEST (PathBytes, AFileOfAnyNameIsFoundThroughItsText)
{
    UserFolderSandbox sandbox;
    const auto folder = PathBytes::toBytes (sandbox.root.getFullPathName());
    const std::string name = folder + "/Lead\xe9.vlp";
    // The name goes to the system as raw bytes, and O_EXCL makes the open fail if the file is
    // already there.
    const int fd = ::open (name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE (fd, 0);
    ::close (fd);

    const auto text = PathBytes::toText (name.c_str());
    EXPECT_TRUE (PathBytes::isRegularFile (text));
    // Both sides go through realPath, so a sandbox root reached through a link cannot make them
    // differ.
    EXPECT_EQ (PathBytes::realPath (text), PathBytes::realPath (sandbox.root.getFullPathName()) + "/" + PathBytes::toText ("Lead\xe9.vlp"));
    // Swaps the text standing for byte 0xE9 for a real é, which is the two bytes C3 A9 on disk.
    EXPECT_FALSE (PathBytes::isRegularFile (text.replace (PathBytes::toText ("\xe9"), juce::String::fromUTF8 ("\xc3\xa9"))))
        << "the name spelled in UTF-8 is another file";
    EXPECT_FALSE (juce::File (text).existsAsFile()) << "the framework alone does not find it";
}
