/*
 * Feeds XML text and files to the document reader and checks the outcome it gives, since a refusal
 * is a specific outcome and not just a missing document. Small builders make documents that lie
 * exactly on a limit or one past it. Accepted documents are then compared with what JUCE's own
 * parser makes of the same text, including the order of attributes. The last test turns to the
 * file system, where the kind of file decides before its contents do. Tests that touch files or
 * the processor first set up a sandboxed user folder.
 */
#include <gtest/gtest.h>

#include "core/DocumentReader.h"
#include "core/GlobalSettings.h"
#include "core/PresetFiles.h"
#include "tests/core/StateTestFixture.h"

#include <sys/stat.h>

#include <string>
#include <vector>

using namespace zapling::test;

namespace
{
using Reader = DocumentReader;
using Outcome = DocumentReader::Outcome;

// Builds the levels from equal <x> pairs, then cuts the outermost pair (3 characters in front, 4
// behind) and puts <A> in its place. nested (2) makes "<x><x></x></x>", keeps the 7 characters
// "<x></x>" and returns "<A><x></x></A>". Needs at least one level, as substr throws on the empty
// string.
std::string nested (int levels)
{
    std::string s;
    for (int i = 0; i < levels; ++i)
        s += "<x>";
    for (int i = 0; i < levels; ++i)
        s += "</x>";
    return "<A>" + s.substr (3, s.size() - 7) + "</A>";
}

// Numbered names keep the attributes distinct; equal ones would be refused as repeated before the
// count mattered. withAttributes (2) gives <A a0="1" a1="1"/>.
std::string withAttributes (int count)
{
    std::string s = "<A";
    for (int i = 0; i < count; ++i)
        s += " a" + std::to_string (i) + "=\"1\"";
    return s + "/>";
}

// The count includes the root, hence the loop from 1: withElements (3) gives <A><b/><b/></A>. The
// children are siblings, so the depth stays at 2 however many there are.
std::string withElements (int count)
{
    std::string s = "<A>";
    for (int i = 1; i < count; ++i)
        s += "<b/>";
    return s + "</A>";
}

/** A document of exactly `size` bytes: a root with one attribute padded to length. */
std::string ofSize (size_t size)
{
    // The fixed parts take 8 and 3 bytes, so ofSize (100) holds 89 letters of padding. A size
    // below 11 would wrap the unsigned subtraction round to a huge length.
    const std::string start = "<A pad=\"", end = "\"/>";
    return start + std::string (size - start.size() - end.size(), 'p') + end;
}

// Passes the length along, so bytes after a zero byte do reach the reader, and leaves attribute
// order and limits at their defaults.
Reader::Result parse (const std::string& text) { return Reader::parse (text.data(), text.size()); }

TEST (DocumentReader, AcceptsOnlyPlainDocumentsWithinTheLimits)
{
    // The text is a std::string because some cases hold a zero byte or bytes that are not UTF-8.
    struct Case
    {
        const char* name;
        std::string text;
        Outcome expected;
    };

    // Many cases come in pairs around a boundary: raw U+D7FF (ed 9f bf) is accepted and the
    // surrogate after it (ed a0 80) refused, U+10FFFF accepted and U+110000 refused. The overlong
    // name shows why longer forms than needed are refused: c1 83 would decode to 1 * 64 + 3 = 67,
    // the letter C, and so smuggle in a second "Cutoff". The zero byte case needs its explicit
    // length, 4 + 1 + 9 = 14, or the string would end at the zero. Eight digits are too many for a
    // reference even though the value is only 65.
    const std::vector<Case> cases {
        { "root with attributes", "<A b=\"1\" c=\"x\"/>", Outcome::accepted },
        { "declaration, comment, processing instruction, CDATA, byte-order mark",
          "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- <!DOCTYPE in a comment & more -->\n<?pi x?>"
          "<A b=\"1\"><![CDATA[<!ENTITY & >]]></A>",
          Outcome::accepted },
        { "the five entities and character references", "<A b=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#x10FFFF;\"/>", Outcome::accepted },
        { "text after a zero byte is not read", std::string ("<A/>\0<!DOCTYPE", 14), Outcome::accepted },
        { "DOCTYPE", "<!DOCTYPE A><A/>", Outcome::declaration },
        { "DOCTYPE after the root", "<A/><!DOCTYPE A>", Outcome::declaration },
        { "ENTITY", "<!ENTITY e \"x\"><A/>", Outcome::declaration },
        { "unknown entity", "<A b=\"&e;\"/>", Outcome::badReference },
        { "entity without a semicolon", "<A b=\"&amp\"/>", Outcome::badReference },
        { "bare ampersand in text", "<A>a & b</A>", Outcome::badReference },
        { "character reference 0", "<A b=\"&#0;\"/>", Outcome::badReference },
        { "surrogate", "<A b=\"&#xD800;\"/>", Outcome::badReference },
        { "beyond Unicode", "<A b=\"&#x110000;\"/>", Outcome::badReference },
        { "too many digits", "<A b=\"&#00000065;\"/>", Outcome::badReference },
        { "not UTF-8", "<A b=\"\xe9\"/>", Outcome::notUtf8 },
        { "overlong name, a second Cutoff", "<S Cutoff=\"0.25\" \xc1\x83utoff=\"0.9\"/>", Outcome::notUtf8 },
        { "overlong slash", "<A b=\"\xe0\x80\xaf\"/>", Outcome::notUtf8 },
        { "overlong four bytes", "<A b=\"\xf0\x80\x81\x81\"/>", Outcome::notUtf8 },
        { "overlong zero", "<A b=\"\xc0\x80\"/>", Outcome::notUtf8 },
        { "raw surrogate", "<A b=\"\xed\xa0\x80\"/>", Outcome::notUtf8 },
        { "the last raw surrogate", "<A b=\"\xed\xbf\xbf\"/>", Outcome::notUtf8 },
        { "the code point below the surrogates raw", "<A b=\"\xed\x9f\xbf\"/>", Outcome::accepted },
        { "lead byte beyond U+10FFFF", "<A b=\"\xf5\x80\x80\x80\"/>", Outcome::notUtf8 },
        { "raw code point above U+10FFFF", "<A b=\"\xf4\x90\x80\x80\"/>", Outcome::notUtf8 },
        { "five-byte form", "<A b=\"\xf8\x88\x80\x80\x80\"/>", Outcome::notUtf8 },
        { "sequence cut short", "<A b=\"\xe2\x82\"/>", Outcome::notUtf8 },
        { "the largest code point raw", "<A b=\"\xf4\x8f\xbf\xbf\"/>", Outcome::accepted },
        { "empty", "", Outcome::empty },
        { "cut inside the start tag", "<A b=\"1\"", Outcome::malformed },
        { "cut after an attribute name", "<A b=\"1\" c=", Outcome::malformed },
        { "end tag missing", "<A><B></A>", Outcome::malformed },
        { "unterminated comment", "<!-- <A/>", Outcome::malformed },
        { "two roots", "<A/><B/>", Outcome::notOneRoot },
        { "attribute named twice", "<A b=\"1\" c=\"2\" b=\"3\"/>", Outcome::repeatedAttribute },
        { "8 levels", nested (Reader::kMaxDepth), Outcome::accepted },
        { "9 levels", nested (Reader::kMaxDepth + 1), Outcome::tooDeep },
        { "30,000 levels", nested (30000), Outcome::tooDeep },
        { "attributes at the limit", withAttributes (Reader::kMaxAttributes), Outcome::accepted },
        { "one attribute more", withAttributes (Reader::kMaxAttributes + 1), Outcome::tooManyAttributes },
        { "elements at the limit", withElements (Reader::kMaxElements), Outcome::accepted },
        { "one element more", withElements (Reader::kMaxElements + 1), Outcome::tooManyElements },
        { "size at the limit", ofSize (Reader::kMaxDocumentBytes), Outcome::accepted },
        { "one byte more", ofSize (Reader::kMaxDocumentBytes + 1), Outcome::tooLarge },
    };

    for (const auto& c : cases)
    {
        const auto result = parse (c.text);
        EXPECT_EQ (result.outcome, c.expected) << c.name << ": " << Reader::describe (result.outcome);
        // A document comes back exactly when the outcome is accepted, so callers may test either
        // one.
        EXPECT_EQ (result.document != nullptr, c.expected == Outcome::accepted) << c.name;
    }

    // Being accepted is not enough: the references must also decode to the right characters. &#65;
    // and &#x42; give A and B, and &#233; gives the two UTF-8 bytes c3 a9.
    const auto decoded = parse ("<A b=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#233;\">t&amp;<c/></A>").document;
    ASSERT_NE (decoded, nullptr);
    EXPECT_EQ (decoded->getStringAttribute ("b"), juce::String::fromUTF8 ("&<>\"'AB\xc3\xa9"));
    // A reference at the end of a text must not swallow the element that follows it.
    EXPECT_EQ (decoded->getAllSubText(), "t&");
    EXPECT_NE (decoded->getChildByName ("c"), nullptr);
}

TEST (DocumentReader, ADocumentKindWithLimitsOfItsOwnIsReadWithinThoseToTheLetter)
{
    // Smaller than the defaults in every bound, so that each is seen to come from the argument.
    constexpr Reader::Limits limits { 100, 3, 5, 7 };

    // Each text past one bound stays within the other three, so the outcome can come from that
    // bound alone. Eight attributes take 2 + 8 * 7 + 2 = 60 of the 100 bytes, and six elements
    // take 3 + 5 * 4 + 4 = 27 bytes on 2 levels.
    const struct
    {
        const char* name;
        std::string text;
        Outcome expected;
    } cases[] = {
        { "size at the limit", ofSize (limits.maxBytes), Outcome::accepted },
        { "one byte more", ofSize (limits.maxBytes + 1), Outcome::tooLarge },
        { "levels at the limit", nested (limits.maxDepth), Outcome::accepted },
        { "one level more", nested (limits.maxDepth + 1), Outcome::tooDeep },
        { "elements at the limit", withElements (limits.maxElements), Outcome::accepted },
        { "one element more", withElements (limits.maxElements + 1), Outcome::tooManyElements },
        { "attributes at the limit", withAttributes (limits.maxAttributes), Outcome::accepted },
        { "one attribute more", withAttributes (limits.maxAttributes + 1), Outcome::tooManyAttributes },
    };

    for (const auto& c : cases)
    {
        const auto result = Reader::parse (c.text.data(), c.text.size(), Reader::AttributeOrder::asWritten, limits);
        EXPECT_EQ (result.outcome, c.expected) << c.name << ": " << Reader::describe (result.outcome);
    }

    // Larger limits admit what the defaults refuse, from a file too.
    UserFolderSandbox sandbox;
    const auto file = sandbox.root.getChildFile ("many.xml");
    // Past two default limits at once: one element too many, then as many spaces as a whole
    // document may have bytes. The spaces after the root are allowed, so size and element count
    // are all that stand in the way.
    ASSERT_TRUE (file.replaceWithText (withElements (Reader::kMaxElements + 1) + std::string (Reader::kMaxDocumentBytes, ' ')));
    // Size is what gets reported, although the elements are too many as well.
    EXPECT_EQ (Reader::readFile (file).outcome, Outcome::tooLarge);
    // Only bytes and elements are doubled. The element text alone fits the default size, so
    // together with the spaces it stays under twice that.
    constexpr Reader::Limits larger { 2 * Reader::kMaxDocumentBytes, Reader::kMaxDepth, 2 * Reader::kMaxElements, Reader::kMaxAttributes };
    EXPECT_EQ (Reader::readFile (file, Reader::AttributeOrder::asWritten, larger).outcome, Outcome::accepted);
}

// Characters XML cannot hold read alike raw and as references (documents written before the writer
// replaced them hold references): neither form refuses the whole document.
TEST (DocumentReader, CharactersXmlCannotHoldReadTheSameRawOrReferenced)
{
    // Both spellings must give this one character. The references mix decimal and hexadecimal,
    // such as &#65535; for 0xffff.
    struct Case
    {
        const char* raw;
        const char* referenced;
        juce::juce_wchar character;
    };

    const std::vector<Case> cases {
        { "\x01", "&#1;", 0x1 },
        { "\x1b", "&#x1B;", 0x1b },
        { "\x1f", "&#31;", 0x1f },
        { "\xef\xbf\xbe", "&#xFFFE;", 0xfffe },
        { "\xef\xbf\xbf", "&#65535;", 0xffff },
    };

    for (const auto& c : cases)
    {
        for (const auto* form : { c.raw, c.referenced })
        {
            // Puts the character in an attribute value and in element text, because both places
            // have to treat it alike.
            const auto result = parse (std::string ("<A b=\"x") + form + "y\">t" + form + "</A>");
            ASSERT_EQ (result.outcome, Outcome::accepted) << c.referenced << ": " << Reader::describe (result.outcome);
            // The character itself is expected back, neither dropped nor replaced; the x and y
            // around it would show a value cut short at it.
            const auto expected = "x" + juce::String::charToString (c.character) + "y";
            EXPECT_EQ (result.document->getStringAttribute ("b"), expected) << c.referenced;
            EXPECT_EQ (result.document->getAllSubText(), "t" + juce::String::charToString (c.character)) << c.referenced;
        }
    }
}

TEST (DocumentReader, EveryKindOfDocumentTheProductWritesReadsBackAsTheFrameworkReadsIt)
{
    // The fixed seed gives the same state document on each run, so a failure can be repeated.
    juce::Random random (1234);

    // Values with every character the writer escapes, and characters beyond ASCII.
    const auto awkward = juce::String::fromUTF8 ("/home/\xc3\xa9l\xc3\xa8ve/\xe6\x97\xa5\xe6\x9c\xac/a&b<c>\"d'\te\r\nf.vlp");

    // The name serves only to tell in a failure message which kind of document it was.
    std::vector<std::pair<const char*, juce::String>> texts;

    auto state = randomStateDocument (random);
    state->setAttribute ("Preset", awkward);
    state->setAttribute ("ParameterLock", "Cutoff|Pitch Attack");
    state->setAttribute ("CutoffMidiLearn", 74);
    texts.emplace_back ("host chunk, preset file", state->toString());
    texts.emplace_back ("clipboard", state->toString());

    juce::XmlElement settings ("Zapling_GLOBAL_SETTINGS");
    settings.setAttribute ("WindowSize", 1.25);
    settings.setAttribute ("CustomSamplesPath", awkward);
    juce::MemoryOutputStream settingsText;
    settings.writeTo (settingsText, juce::XmlElement::TextFormat());
    texts.emplace_back ("settings file", settingsText.toString());

    juce::XmlElement learn ("Zapling_MidiLearn");
    learn.setAttribute ("Cutoff", 74);
    learn.setAttribute ("PitchAttack", 1);
    // Line ends become CR LF here, so that form is compared with the framework's reading as well.
    texts.emplace_back ("MIDI-learn file", learn.toString().replace ("\n", "\r\n"));
    texts.emplace_back ("news file", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VantrelNews version=\"1.9.0\" id=\"new-version-1.9.0\"/>\r\n");

    for (const auto& [name, text] : texts)
    {
        const auto ours = Reader::parse (text);
        const auto framework = juce::XmlDocument::parse (text);
        ASSERT_EQ (ours.outcome, Outcome::accepted) << name << ": " << Reader::describe (ours.outcome);
        ASSERT_NE (framework, nullptr) << name;
        // The false means that the order of attributes counts too, so a reader that returned the
        // same values in another order would fail.
        EXPECT_TRUE (ours.document->isEquivalentTo (framework.get(), false)) << name;
    }

    // The preset file itself, as the processor writes it.
    UserFolderSandbox sandbox;
    // Written once the sandbox is in place, so it lands in the sandboxed settings, and before the
    // processor is constructed.
    orbel::GlobalSettings ("Zapling", "Vantrel").setMakerInt (orbel::GlobalSettings::notificationsKey, 0, true);
    ZaplingAudioProcessor p;
    p.applyStateXml (state.get(), false);
    const auto file = sandbox.root.getChildFile ("saved.vlp");
    ASSERT_EQ (p.savePresetFile (file.getFullPathName()), "");
    const auto fromFile = Reader::readFile (file);
    ASSERT_EQ (fromFile.outcome, Outcome::accepted);
    // Compared with what the processor gives now, not with the document applied to it, so that
    // only the writing and the reading back are judged here.
    EXPECT_TRUE (fromFile.document->isEquivalentTo (p.createStateXml().get(), false));
}

TEST (DocumentReader, SortedReadOrdersAttributesIgnoringCaseAndKeepsTheWrittenOrderOfTies)
{
    // "a" and "A" tie when case is ignored and stay as written, a=3 before A=1. Sorting by
    // character code would put both capitals first: A, C, a, b.
    const std::string text = "<A b=\"2\" a=\"3\" C=\"4\" A=\"1\"/>";
    const auto sorted = Reader::parse (text.data(), text.size(), Reader::AttributeOrder::byNameIgnoringCase).document;
    ASSERT_NE (sorted, nullptr);

    juce::StringArray names;
    for (int i = 0; i < sorted->getNumAttributes(); ++i)
        names.add (sorted->getAttributeName (i) + "=" + sorted->getAttributeValue (i));
    EXPECT_EQ (names.joinIntoString (" "), "a=3 A=1 b=2 C=4");
}

TEST (DocumentReader, ReadsRegularFilesOnlyAndNeverWaitsOnOne)
{
    UserFolderSandbox sandbox;
    const auto folder = sandbox.root;
    const auto regular = folder.getChildFile ("regular.xml");
    ASSERT_TRUE (regular.replaceWithText ("<A b=\"1\"/>"));

    // Nothing ever writes to this FIFO. An ordinary open for reading would wait for a writer, so a
    // reader that did so would hang the test instead of failing it.
    const auto fifo = folder.getChildFile ("fifo.xml");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // Makes a link called `name` in the sandbox that points to `target`, which need not exist: the
    // dangling case depends on that.
    const auto link = [&] (const char* name, const juce::File& target)
    {
        const auto l = folder.getChildFile (name);
        EXPECT_TRUE (target.createSymbolicLink (l, true));
        return l;
    };

    const auto large = folder.getChildFile ("large.xml");
    const auto largeText = ofSize (Reader::kMaxDocumentBytes + 1);
    ASSERT_TRUE (large.replaceWithData (largeText.data(), largeText.size()));

    struct Case
    {
        const char* name;
        juce::File file;
        Outcome expected;
    };

    // Links are judged by what they lead to, so one to a regular file is read, and one to a FIFO
    // or device is refused like the thing itself. /dev/zero has no end, so it must be turned away
    // by its kind and not by reading up to the limit. A missing file gets the same outcome as a
    // folder.
    const std::vector<Case> cases {
        { "regular file", regular, Outcome::accepted },
        { "link to a regular file", link ("regular-link.xml", regular), Outcome::accepted },
        { "FIFO", fifo, Outcome::notARegularFile },
        { "link to a FIFO", link ("fifo-link.xml", fifo), Outcome::notARegularFile },
        { "link to /dev/zero", link ("zero-link.xml", juce::File ("/dev/zero")), Outcome::notARegularFile },
        { "folder", folder, Outcome::notARegularFile },
        { "missing", folder.getChildFile ("missing.xml"), Outcome::notARegularFile },
        { "dangling link", link ("dangling.xml", folder.getChildFile ("gone.xml")), Outcome::notARegularFile },
        { "larger than the limit", large, Outcome::tooLarge },
    };

    for (const auto& c : cases)
    {
        const auto result = Reader::readFile (c.file);
        EXPECT_EQ (result.outcome, c.expected) << c.name << ": " << Reader::describe (result.outcome);
    }

    // A prefix of a large file, as the preset signature test reads it.
    juce::MemoryBlock prefix;
    // The final true asks for a prefix: the same file that was too large above is accepted here,
    // and reading stops at the given number of bytes.
    EXPECT_EQ (Reader::readRegularFile (large, (size_t) PresetFiles::kSignatureBytes, prefix, true), Outcome::accepted);
    EXPECT_EQ (prefix.getSize(), (size_t) PresetFiles::kSignatureBytes);
    // These are the 8 bytes that ofSize puts in front of its padding, so the prefix was taken from
    // the start of the file.
    EXPECT_EQ (prefix.toString().substring (0, 8), "<A pad=\"");
}
} // namespace
