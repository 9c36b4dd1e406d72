#include "core/DocumentReader.h"

#include "core/PathBytes.h"
#include "core/Utf8.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Outcome = DocumentReader::Outcome;

/** Digits a character reference may have: enough for U+10FFFF, few enough that the value cannot
    overflow. */
constexpr size_t kMaxDecimalDigits = 7;
constexpr size_t kMaxHexDigits = 6;
constexpr size_t kByteOrderMarkBytes = 3;

/** Code points a character reference may stand for: every Unicode scalar value but 0, which no
    text can hold. References to characters XML cannot hold (U+0001, U+FFFF, ...) are taken like the
    same characters written raw: documents written before the writer replaced them carry them as
    such references, and both forms give the same text. */
bool isReferable (unsigned long c) noexcept
{
    return (c >= 0x1 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0x10ffff);
}

/** The length of a valid reference starting at text[0] == '&' (up to and including ';'), or 0. */
size_t referenceLength (std::string_view text) noexcept
{
    for (const std::string_view entity : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
        if (text.substr (0, entity.size()) == entity)
            return entity.size();

    if (text.size() < 4 || text[1] != '#')
        return 0;

    const bool hex = text[2] == 'x';
    const size_t first = hex ? 3 : 2;
    const size_t maxDigits = hex ? kMaxHexDigits : kMaxDecimalDigits;
    unsigned long value = 0;
    size_t i = first;

    for (; i < text.size() && i - first < maxDigits + 1; ++i)
    {
        const char c = text[i];
        int digit = -1;

        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;

        value = value * (hex ? 16u : 10u) + (unsigned long) digit;
    }

    const size_t digits = i - first;
    if (digits == 0 || digits > maxDigits || i >= text.size() || text[i] != ';' || ! isReferable (value))
        return 0;

    return i + 1;
}

/** One linear pass before the parser sees the text: no markup declaration of any kind, and only
    references the parser resolves by itself. Comments, CDATA sections and processing
    instructions are stepped over whole. */
Outcome scan (std::string_view text) noexcept
{
    size_t i = 0;

    const auto skipPast = [&] (std::string_view end, size_t from) -> bool
    {
        const auto found = text.find (end, from);
        if (found == std::string_view::npos)
            return false;
        i = found + end.size();
        return true;
    };

    while (i < text.size())
    {
        const auto next = text.find_first_of ("<&", i);
        if (next == std::string_view::npos)
            break;

        i = next;
        const auto rest = text.substr (i);

        if (rest[0] == '&')
        {
            const auto length = referenceLength (rest);
            if (length == 0)
                return Outcome::badReference;
            i += length;
        }
        else if (rest.substr (0, 4) == "<!--")
        {
            if (! skipPast ("-->", i + 4))
                return Outcome::malformed;
        }
        else if (rest.substr (0, 9) == "<![CDATA[")
        {
            if (! skipPast ("]]>", i + 9))
                return Outcome::malformed;
        }
        else if (rest.substr (0, 2) == "<!")
        {
            return Outcome::declaration;
        }
        else if (rest.substr (0, 2) == "<?")
        {
            if (! skipPast ("?>", i + 2))
                return Outcome::malformed;
        }
        else
        {
            ++i;
        }
    }

    return Outcome::accepted;
}

bool isElement (const pugi::xml_node& node) noexcept { return node.type() == pugi::node_element; }

/** Walks the tree without recursion and checks the limits; stops at the first breach. */
Outcome checkTree (const pugi::xml_node& root, const DocumentReader::Limits& limits)
{
    int depth = 1, elements = 0, attributes = 0;
    std::vector<std::string_view> names;
    auto node = root;

    for (;;)
    {
        if (isElement (node))
        {
            if (depth > limits.maxDepth)
                return Outcome::tooDeep;
            if (++elements > limits.maxElements)
                return Outcome::tooManyElements;
            if (! juce::XmlElement::isValidXmlName (juce::StringRef (node.name())))
                return Outcome::malformed;

            names.clear();
            for (auto a = node.first_attribute(); a; a = a.next_attribute())
            {
                if (++attributes > limits.maxAttributes)
                    return Outcome::tooManyAttributes;
                if (! juce::XmlElement::isValidXmlName (juce::StringRef (a.name())))
                    return Outcome::malformed;
                names.emplace_back (a.name());
            }

            std::sort (names.begin(), names.end());
            if (std::adjacent_find (names.begin(), names.end()) != names.end())
                return Outcome::repeatedAttribute;

            if (auto child = node.first_child())
            {
                node = child;
                ++depth;
                continue;
            }
        }

        while (node != root && ! node.next_sibling())
        {
            node = node.parent();
            --depth;
        }

        if (node == root)
            return Outcome::accepted;

        node = node.next_sibling();
    }
}

/** The checked tree as the framework's element. Recursion is bounded by the depth limit. */
std::unique_ptr<juce::XmlElement> convert (const pugi::xml_node& node, DocumentReader::AttributeOrder order)
{
    auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (node.name()));

    // The framework's element appends by walking its list with pointer compares of pooled names:
    // quadratic in the attributes of one element, bounded by the attribute limit.
    if (order == DocumentReader::AttributeOrder::asWritten)
    {
        for (auto a = node.first_attribute(); a; a = a.next_attribute())
            element->setAttribute (juce::Identifier (a.name()), juce::String::fromUTF8 (a.value()));
    }
    else
    {
        // One sort, O(n log n); names that differ only in case keep their written order.
        std::vector<std::pair<juce::String, pugi::xml_attribute>> attributes;
        for (auto a = node.first_attribute(); a; a = a.next_attribute())
            attributes.emplace_back (juce::String::fromUTF8 (a.name()), a);

        std::stable_sort (attributes.begin(), attributes.end(), [] (const auto& x, const auto& y)
        {
            return x.first.compareIgnoreCase (y.first) < 0;
        });

        for (const auto& [name, a] : attributes)
            element->setAttribute (juce::Identifier (name), juce::String::fromUTF8 (a.value()));
    }

    for (auto child = node.first_child(); child; child = child.next_sibling())
    {
        if (isElement (child))
            element->addChildElement (convert (child, order).release());
        else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            element->addTextElement (juce::String::fromUTF8 (child.value()));
    }

    return element;
}

DocumentReader::Result refused (Outcome outcome)
{
    return { nullptr, outcome };
}
} // namespace

//==============================================================================================
DocumentReader::Result DocumentReader::parse (const void* data, size_t size, AttributeOrder order)
{
    return parse (data, size, order, kDefaultLimits);
}

DocumentReader::Result DocumentReader::parse (const void* data, size_t size, AttributeOrder order, const Limits& limits)
{
    auto* bytes = static_cast<const char*> (data);
    if (bytes == nullptr || size == 0)
        return refused (Outcome::empty);
    if (size > limits.maxBytes)
        return refused (Outcome::tooLarge);

    if (const auto* zero = std::memchr (bytes, 0, size))
        size = (size_t) (static_cast<const char*> (zero) - bytes);

    // Checked first: decoding bytes that are not UTF-8 may read past their end.
    if (size == 0 || ! Utf8::isWellFormed (bytes, size))
        return refused (size == 0 ? Outcome::empty : Outcome::notUtf8);

    if (size >= kByteOrderMarkBytes && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += kByteOrderMarkBytes;
        size -= kByteOrderMarkBytes;
    }

    if (const auto scanned = scan ({ bytes, size }); scanned != Outcome::accepted)
        return refused (scanned);

    // Entities are resolved by the parser (the five and character references only, as checked);
    // no DOCTYPE reaches it, comments and processing instructions are dropped.
    pugi::xml_document document;
    const auto parsed = document.load_buffer (bytes, size, pugi::parse_default, pugi::encoding_utf8);
    if (! parsed)
        return refused (Outcome::malformed);

    pugi::xml_node root;
    int roots = 0;
    for (auto child = document.first_child(); child; child = child.next_sibling())
        if (isElement (child) && roots++ == 0)
            root = child;
    if (roots != 1)
        return refused (Outcome::notOneRoot);

    if (const auto checked = checkTree (root, limits); checked != Outcome::accepted)
        return refused (checked);

    return { convert (root, order), Outcome::accepted };
}

DocumentReader::Result DocumentReader::parse (const juce::String& text, AttributeOrder order)
{
    // strlen, not the framework's byte count, which decodes (the bytes are checked first).
    const auto* utf8 = text.toRawUTF8();
    return parse (utf8, std::strlen (utf8), order);
}

DocumentReader::Result DocumentReader::readFile (const juce::File& file, AttributeOrder order)
{
    return readFile (file, order, kDefaultLimits);
}

DocumentReader::Result DocumentReader::readFile (const juce::File& file, AttributeOrder order, const Limits& limits)
{
    juce::MemoryBlock bytes;
    if (const auto read = readRegularFile (file, limits.maxBytes, bytes); read != Outcome::accepted)
        return refused (read);

    return parse (bytes.getData(), bytes.getSize(), order, limits);
}

DocumentReader::Outcome DocumentReader::readRegularFile (const juce::File& file, size_t maxBytes,
                                                         juce::MemoryBlock& out, bool prefixOnly)
{
    out.reset();
    // Whatever the bytes of the file's name (see PathBytes).
    const auto path = PathBytes::toBytes (file.getFullPathName());
    if (path.empty())
        return Outcome::notARegularFile;

    // Devices are not even opened (opening one may have effects); the descriptor is checked again
    // below, as the path may have changed in between.
    struct stat before {};
    if (::stat (path.c_str(), &before) != 0 || ! S_ISREG (before.st_mode))
        return Outcome::notARegularFile;

    // O_NONBLOCK: had a FIFO been put there meanwhile, the open returns at once instead of
    // waiting for a writer.
    const int fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Outcome::unreadable;

    const juce::ScopeGuard closeFile { [fd] { ::close (fd); } };

    struct stat opened {};
    if (::fstat (fd, &opened) != 0 || ! S_ISREG (opened.st_mode))
        return Outcome::notARegularFile;

    if (! prefixOnly && opened.st_size > (off_t) maxBytes)
        return Outcome::tooLarge;

    // One byte more than allowed is asked for, so that a file that grew since fstat shows.
    const size_t wanted = prefixOnly ? maxBytes : maxBytes + 1;
    out.setSize (juce::jmin (wanted, (size_t) juce::jmax ((off_t) 0, opened.st_size) + 1), false);
    size_t done = 0;

    while (done < wanted)
    {
        if (done == out.getSize())
            out.setSize (juce::jmin (wanted, out.getSize() * 2 + 1), false);

        const auto n = ::read (fd, static_cast<char*> (out.getData()) + done, out.getSize() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            out.reset();
            return Outcome::unreadable;
        }
        if (n == 0)
            break;
        done += (size_t) n;
    }

    if (! prefixOnly && done > maxBytes)
    {
        out.reset();
        return Outcome::tooLarge;
    }

    out.setSize (done, false);
    return Outcome::accepted;
}

const char* DocumentReader::describe (Outcome outcome) noexcept
{
    switch (outcome)
    {
        case Outcome::accepted:          return "accepted";
        case Outcome::empty:             return "empty";
        case Outcome::tooLarge:          return "larger than the limit";
        case Outcome::notUtf8:           return "not UTF-8";
        case Outcome::declaration:       return "holds a markup declaration";
        case Outcome::badReference:      return "holds a reference other than the predefined ones";
        case Outcome::malformed:         return "not well-formed";
        case Outcome::notOneRoot:        return "not exactly one root element";
        case Outcome::tooDeep:           return "nested too deeply";
        case Outcome::tooManyElements:   return "too many elements";
        case Outcome::tooManyAttributes: return "too many attributes";
        case Outcome::repeatedAttribute: return "an attribute named twice";
        case Outcome::notARegularFile:   return "not a regular file";
        case Outcome::unreadable:        return "unreadable";
    }
    return "unknown";
}
