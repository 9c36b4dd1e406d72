#pragma once

#include <juce_core/juce_core.h>

/** What every document Zapling writes goes through before it is written: host chunks, preset
    files, clipboard text, the two settings files and the MIDI-learn file.

    XML cannot hold every character a text may carry: U+0001 to U+001F (but tab, line feed and
    carriage return), U+FFFE, U+FFFF and lone surrogates have no place in an XML document, and the
    framework's writer would turn them into references that no XML reader accepts. Before a
    document is written, every such character in its attribute values and texts is replaced by
    U+FFFD, in the element itself, so that what stays in memory is what the file holds and what
    DocumentReader gives back.

    A text that must come back exactly, a file path above all (a preset whose name holds U+0001
    must still load its file), is written with pathAttribute: unchanged when XML can hold it, as
    every path was written before, else as a "file://" URL whose bytes outside the URL's plain
    characters are percent-encoded (FileUrl), which any XML reader holds and which gives back
    every byte. A name's bytes that are not UTF-8 are written as the characters that stand for
    them (PathBytes). No path the product wrote before starts with "file://" (they are absolute
    paths, or the "none" of no preset), so those documents read as they always did.

    Any thread; never the audio thread (it allocates). */
class DocumentWriter
{
public:
    /** What a character XML cannot hold is replaced by. */
    static constexpr juce::juce_wchar kReplacement = 0xfffd;

    /** Code points XML allows as characters. */
    static bool isXmlCharacter (juce::juce_wchar c) noexcept;
    /** True when every character of the text is one XML allows. */
    static bool canHold (const juce::String& text);
    /** The text with every character XML cannot hold replaced by kReplacement. */
    static juce::String holdable (const juce::String& text);
    /** Every attribute value and text of the element and its children made holdable, in place. */
    static void makeHoldable (juce::XmlElement& element);

    /** A path as an attribute value that gives back this path through pathFromAttribute: the
        path itself when XML can hold it and it does not start with "file://", else its file URL
        (FileUrl). A path that holds bytes that are not UTF-8 (as the framework keeps a name read
        from the disk) is first made the well-formed text that stands for the same bytes
        (PathBytes::wellFormed): what comes back names the same file, whatever its bytes. */
    static juce::String pathAttribute (const juce::String& path);
    /** The path an attribute value stands for: a value starting with "file://" is decoded,
        every other value (every path written before, or held as it stands) is the path itself.
        A URL that does not decode to well-formed UTF-8 (an overlong form, a surrogate, a stray
        byte: no writer makes one) is no path and is kept as it stands. */
    static juce::String pathFromAttribute (const juce::String& value);
};
