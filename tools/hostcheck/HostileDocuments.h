#pragma once

// Hostile XML documents for the tests that feed them to every place Zapling reads a document
// from outside (host chunks through both test hosts, preset, clipboard, settings and MIDI-learn
// files, news reply and cache). Plain C++, no framework: the CLAP test host uses it too.

#include <cstdint>
#include <string>
#include <vector>

namespace hostcheck
{
struct HostileDocument
{
    std::string name;
    std::string text;
};

/** The attacks, each around a root element `rootTag` that carries `attributes` (written as they
    appear inside the start tag, e.g. ` WindowSize="1.5"`). `outsidePath` names a regular file
    outside the document that no reader may open. Every document starts with a comment holding the
    root's start, as a preset must to pass its signature test. */
inline std::vector<HostileDocument> hostileDocuments (const std::string& rootTag, const std::string& attributes,
                                                      const std::string& outsidePath)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--<" + rootTag + "-->\n";
    const auto element = [&] (const std::string& extraAttributes, const std::string& content)
    {
        return "<" + rootTag + attributes + extraAttributes + (content.empty() ? "/>" : ">" + content + "</" + rootTag + ">");
    };
    const auto repeated = [] (const std::string& piece, size_t times)
    {
        std::string s;
        s.reserve (piece.size() * times);
        for (size_t i = 0; i < times; ++i)
            s += piece;
        return s;
    };
    const auto junkAttributes = [] (size_t count)
    {
        std::string s;
        for (size_t i = 0; i < count; ++i)
            s += " j" + std::to_string (i) + "=\"0\"";
        return s;
    };
    const auto nested = [&] (size_t levels)
    {
        return repeated ("<x>", levels) + repeated ("</x>", levels);
    };

    std::vector<HostileDocument> documents;

    // An external entity naming a file outside the document.
    documents.push_back ({ "external entity",
                           head + "<!DOCTYPE " + rootTag + " [<!ENTITY e SYSTEM \"" + outsidePath + "\">]>\n"
                               + element (" version=\"&e;\"", "&e;") });

    // One 100 KB internal entity referenced 1000 times (112 KB in all).
    documents.push_back ({ "entity repeated 1000 times",
                           head + "<!DOCTYPE " + rootTag + " [<!ENTITY e \"" + std::string (100000, 'A') + "\">]>\n"
                               + element (" junk=\"" + repeated ("&e;", 1000) + "\"", {}) });

    // The same under 64 KB, the largest news reply taken: 30 KB referenced 1000 times.
    documents.push_back ({ "entity repeated, under 64 KB",
                           head + "<!DOCTYPE " + rootTag + " [<!ENTITY e \"" + std::string (30000, 'A') + "\">]>\n"
                               + element (" junk=\"" + repeated ("&e;", 1000) + "\"", {}) });

    // Predefined entities only: 2,000,000 in one attribute (10 MB), and 40,000 (200 KB), which is
    // a well-formed document a reader may accept.
    documents.push_back ({ "2,000,000 &amp; in one attribute", head + element (" junk=\"" + repeated ("&amp;", 2000000) + "\"", {}) });
    documents.push_back ({ "40,000 &amp; in one attribute", head + element (" junk=\"" + repeated ("&amp;", 40000) + "\"", {}) });

    // Nesting: 30,000 levels (about 210 KB) overflow an 8 MB stack, 4,000 a 1 MB one.
    documents.push_back ({ "30,000 nested elements", head + element ({}, nested (30000)) });
    documents.push_back ({ "4,000 nested elements", head + element ({}, nested (4000)) });

    // Junk attributes before the real ones.
    documents.push_back ({ "200,000 junk attributes",
                           head + "<" + rootTag + junkAttributes (200000) + attributes + "/>" });
    documents.push_back ({ "20,000 junk attributes",
                           head + "<" + rootTag + junkAttributes (20000) + attributes + "/>" });

    return documents;
}

/** A document as the framework's binary host chunk: a marker, the text's length with its
    terminating zero, the text, the zero. */
inline std::vector<uint8_t> chunkOfDocument (const std::string& text)
{
    constexpr uint32_t marker = 0x21324356;
    const auto length = static_cast<uint32_t> (text.size() + 1);
    std::vector<uint8_t> chunk;
    chunk.reserve (8 + text.size() + 1);

    for (const uint32_t word : { marker, length })
        for (int byte = 0; byte < 4; ++byte)
            chunk.push_back (static_cast<uint8_t> (word >> (8 * byte)));

    chunk.insert (chunk.end(), text.begin(), text.end());
    chunk.push_back (0);
    return chunk;
}

/** The text of a chunk written by the framework's copyXmlToBinary (empty when it is not one). */
inline std::string documentOfChunk (const std::vector<uint8_t>& chunk)
{
    if (chunk.size() <= 8)
        return {};
    std::string text (chunk.begin() + 8, chunk.end());
    return text.substr (0, text.find ('\0'));
}

/** The attributes of a document's root start tag as they appear between the tag and its end
    (e.g. ` a="1" b="2"`), so that an attack can carry the real state along. */
inline std::string rootAttributesOf (const std::string& text)
{
    auto start = text.find ('<');
    while (start != std::string::npos && (text.compare (start, 2, "<?") == 0 || text.compare (start, 2, "<!") == 0))
        start = text.find ('<', start + 1);
    if (start == std::string::npos)
        return {};
    const auto nameEnd = text.find_first_of (" \t\r\n/>", start);
    if (nameEnd == std::string::npos)
        return {};
    char quote = 0;
    for (auto i = nameEnd; i < text.size(); ++i)
    {
        const char c = text[i];
        if (quote != 0)
            quote = c == quote ? 0 : quote;
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '/' || c == '>')
            return text.substr (nameEnd, i - nameEnd);
    }
    return {};
}
} // namespace hostcheck
