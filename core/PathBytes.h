#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

/** File names are bytes; the program holds paths as text. This is the one lossless way between
    the two, so that every file can be listed, shown, stored (in a preset path of the state
    document) and opened again, whatever the bytes of its name.

    Bytes that form valid UTF-8 are the text they spell, so every path that is valid UTF-8 reads
    exactly as before. Any other byte b (0x80 to 0xFF: a name in Latin-1, say) stands as the one
    character U+EF00 + b, from a block of the Private Use Area; a name that really holds a
    character of that block (U+EF80 to U+EFFF) has each of its bytes stand that way too, so the
    way back is never in doubt. The text is always valid UTF-8 and holds only characters XML
    allows. (A character of that block typed by the user names its byte, not itself.)

    Wherever a path turns into bytes for the system (open, stat, realpath, rename, readdir),
    toBytes makes them; where the system hands back a name, toText reads it. Any thread. */
class PathBytes
{
public:
    /** The text that stands for a name's bytes (the bytes end at the first zero byte). */
    static juce::String toText (const char* bytes, size_t size);
    static juce::String toText (const char* nulTerminatedBytes);

    /** The bytes a text stands for (the way back of toText). Bytes of the text that form no
        well-formed UTF-8 (a name as the framework read it from the disk) stand for themselves. */
    static std::string toBytes (const juce::String& text);

    /** The text as well-formed UTF-8 that stands for the same bytes: each byte of the text that
        forms no well-formed character (a path held as the bytes the system gave) becomes the
        character that stands for it, as toText makes it; any other text is returned as it is. */
    static juce::String wellFormed (const juce::String& text);

    /** The text as a person reads it: each byte that stood for itself shown as its Latin-1
        character (a name written in Latin-1 reads right), or as U+FFFD where Latin-1 has only a
        control code. */
    static juce::String forDisplay (const juce::String& text);

    /** True when the path names a regular file (links followed). */
    static bool isRegularFile (const juce::String& path);

    /** The path with every link and dot-dot resolved by the system; empty when it does not
        exist. */
    static juce::String realPath (const juce::String& path);

    /** The characters that stand for bytes: U+EF00 + b for b from 0x80 to 0xFF. */
    static constexpr juce::juce_wchar firstByteCharacter = 0xef80;
    static constexpr juce::juce_wchar lastByteCharacter = 0xefff;
    static constexpr juce::juce_wchar byteCharacterBase = 0xef00;
};
