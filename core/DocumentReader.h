#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/** The one reader of every document that comes from outside: host chunks, preset files, clipboard
    text, the two settings files, the MIDI-learn file, the news reply and the news cache.

    It accepts what Zapling writes (one root element with attributes and at most a few levels of
    children, as UTF-8 XML) and refuses everything else before any work that could grow with the
    input: documents larger than kMaxDocumentBytes, text that is not well-formed UTF-8 (overlong
    forms, surrogates and code points above U+10FFFF included), any markup declaration (DOCTYPE,
    ENTITY and the like, so no entity is ever defined, expanded or fetched), references other than
    the five predefined entities and numeric character references of U+0001 to U+10FFFF (no
    surrogate), nesting deeper than kMaxDepth, more than kMaxElements elements or kMaxAttributes
    attributes, an attribute named twice in one element, and more than one root element.

    Characters XML cannot hold (U+0001 to U+001F but tab, line feed and carriage return; U+FFFE,
    U+FFFF) are taken as they stand, written raw or as references alike: documents written before
    DocumentWriter replaced them hold them as references, and must not be lost whole for one
    character.

    The parse itself is pugixml's: iterative (no recursion per level), no DTD processing, linear in
    the input. The accepted tree is handed back as a juce::XmlElement, which is what the rest of
    the code reads.

    Files are read only when they are regular files: the check is made on the descriptor the open
    returned, and the open does not wait (a FIFO cannot hold it). At most kMaxDocumentBytes are
    read; the parse works on that copy in memory.

    Any thread; never the audio thread (it allocates). Every call is bounded in time and memory by
    the limits below. */
class DocumentReader
{
public:
    /** The largest document accepted, in bytes: twenty times the largest document the product
        writes (a host chunk of about 13 KB, preset path and locks included). */
    static constexpr size_t kMaxDocumentBytes = 256 * 1024;
    /** Element levels, the root counting as 1: the documents are a root with attributes and, in
        the news file, perhaps a few children. */
    static constexpr int kMaxDepth = 8;
    /** Elements in the whole document. */
    static constexpr int kMaxElements = 256;
    /** Attributes in the whole document: a host chunk has 395; the margin leaves room for keys
        of the maker's other products in the shared settings file. */
    static constexpr int kMaxAttributes = 1024;

    enum class Outcome
    {
        accepted,
        empty,
        tooLarge,
        notUtf8,
        declaration,       // <!DOCTYPE, <!ENTITY, ...
        badReference,      // an entity other than the five, or a character reference of 0, a surrogate or beyond U+10FFFF
        malformed,         // not well-formed XML, or names the framework cannot hold
        notOneRoot,        // no root element, or more than one
        tooDeep,
        tooManyElements,
        tooManyAttributes,
        repeatedAttribute,
        notARegularFile,   // missing, a folder, FIFO, device or socket
        unreadable
    };

    struct Result
    {
        std::unique_ptr<juce::XmlElement> document; // null unless accepted
        Outcome outcome = Outcome::empty;
    };

    /** The order of the attributes in the elements handed back. */
    enum class AttributeOrder
    {
        asWritten,
        byNameIgnoringCase // sorted once while the element is built: O(n log n)
    };

    /** The bounds a document is read within. Every document kind takes the constants above,
        except one whose writer may need more room (the standalone program's settings file): it
        has limits of its own, which its writer checks its documents against before it writes. */
    struct Limits
    {
        size_t maxBytes;
        int maxDepth;
        int maxElements;
        int maxAttributes;
    };

    static constexpr Limits kDefaultLimits { kMaxDocumentBytes, kMaxDepth, kMaxElements, kMaxAttributes };

    /** Parses UTF-8 bytes (a leading byte-order mark is allowed; the text ends at the first zero
        byte, as the framework's readers have it). */
    static Result parse (const void* bytes, size_t size, AttributeOrder order = AttributeOrder::asWritten);
    /** The same within other limits. */
    static Result parse (const void* bytes, size_t size, AttributeOrder order, const Limits& limits);
    /** Parses text (from the clipboard, or built in memory). */
    static Result parse (const juce::String& text, AttributeOrder order = AttributeOrder::asWritten);
    /** Reads a regular file of at most kMaxDocumentBytes and parses it from memory. */
    static Result readFile (const juce::File& file, AttributeOrder order = AttributeOrder::asWritten);
    /** The same within other limits. */
    static Result readFile (const juce::File& file, AttributeOrder order, const Limits& limits);

    /** Reads a regular file whole into `out`; nothing is read from anything else. A file larger
        than `maxBytes` gives tooLarge, unless `prefixOnly`, when its first `maxBytes` are read.
        Never waits on a FIFO or device. */
    static Outcome readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& out,
                                    bool prefixOnly = false);

    /** A short English description of an outcome, for logs and test messages. */
    static const char* describe (Outcome outcome) noexcept;
};
