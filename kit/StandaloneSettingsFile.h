#pragma once

#include "core/DocumentReader.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace orbel
{

/** The standalone program's settings file: the device set-up and the processor's last state,
    kept between runs.

    The format is the framework's properties file as XML (a "PROPERTIES" root with one "VALUE"
    child per key, named by its "name" attribute, whose value is either its "val" attribute or
    its one child element), so that the files of earlier versions read as they are. Keys the
    program does not know are kept.

    The file is read the way the plug-in reads its own (DocumentReader: regular files only, never
    waiting on a FIFO), within limits of its own (kLimits): a device set-up may list many MIDI
    inputs, and a newer version may have added keys. A file that is refused, or holds another
    document, gives an empty store and is set aside (RefusedFiles) before anything is written
    over it.

    What the program writes, it reads back: a save checks the document against the same limits
    first. When keys and parts the program does not know (kept from the file it read) make it
    too large, they are dropped and only what the program set in this run is written. Saves
    replace the file in one step through FileReplacer (every byte on the disk first; through
    links; never over a read-only file), and tell SaveFailures how they went.

    Message thread only. */
class StandaloneSettingsFile
{
public:
    /** Reads the file (when it holds a usable document). */
    explicit StandaloneSettingsFile (const juce::File& file);
    ~StandaloneSettingsFile();

    /** The key's element value, or nullptr (none, or a text value). */
    const juce::XmlElement* getXml (const juce::String& key) const;
    /** The key's text value; empty when none (or an element value). */
    juce::String getText (const juce::String& key) const;

    /** The attribute names and child tags that a value's writer knows: those it may write or
        leave out. Anything else in a value was written by someone else (a newer version). */
    struct KnownNames
    {
        juce::StringArray attributes;
        juce::StringArray childTags;
    };

    void setXml (const juce::String& key, const juce::XmlElement& value);
    /** Sets the key's element value and keeps, from the value it replaces (when that has the
        same tag), every attribute and child element that `known` does not name: a newer
        version's additions survive this version's saves. */
    void setXml (const juce::String& key, const juce::XmlElement& value, const KnownNames& known);
    void setText (const juce::String& key, const juce::String& value);

    /** Writes every key into the file. Fails, saying why, when nothing was written (a refused file
        that could not be set aside, a read-only file, a folder that cannot be written, a full
        disk, a document that even without the unknown keys exceeds kLimits). */
    juce::Result save();

    /** The limits the file is read within and its saves are checked against: four times the
        size of the plug-in's documents, and room for many more elements than the plug-in's
        documents have. */
    static constexpr DocumentReader::Limits kLimits { 1024 * 1024, 8, 4096, 16384 };

    const juce::File& getFile() const noexcept { return file; }

    static constexpr const char* kRootTag = "PROPERTIES";
    static constexpr const char* kValueTag = "VALUE";
    static constexpr const char* kNameAttribute = "name";
    static constexpr const char* kTextAttribute = "val";

    /** Why nothing is written over a refused file that could not be set aside. */
    static constexpr const char* kKeptInPlaceReason = "a file that could not be read is in its place and is kept as it is";
    static constexpr const char* kTooLargeReason = "the settings are larger than the program reads back";

private:
    static juce::XmlElement* findValue (const juce::XmlElement& store, const juce::String& key);
    /** The key's entry in `store`, made empty (a new one when there is none). */
    static juce::XmlElement& clearedValue (juce::XmlElement& store, const juce::String& key);
    /** The document as the file will hold it, when the reader takes it back within kLimits. */
    static std::optional<juce::MemoryBlock> writable (juce::XmlElement& store);

    juce::File file;
    juce::XmlElement document { kRootTag };
    /** Only what the program set in this run, as it set it: what is written when the whole
        document would be too large. */
    juce::XmlElement ownValues { kRootTag };
    // A refused file that could not be set aside: saves leave it alone.
    bool fileLeftInPlace = false;

    JUCE_DECLARE_NON_COPYABLE (StandaloneSettingsFile)
};

} // namespace orbel
