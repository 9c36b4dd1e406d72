#pragma once

#include <juce_core/juce_core.h>

namespace orbel
{

/** The standalone program's settings file: the device set-up and the processor's last state,
    kept between runs.

    The format is the framework's properties file as XML (a "PROPERTIES" root with one "VALUE"
    child per key, named by its "name" attribute, whose value is either its "val" attribute or
    its one child element), so that the files of earlier versions read as they are. Keys the
    program does not know are kept.

    The file is read the way the plug-in reads its own (DocumentReader: regular files only, never
    waiting on a FIFO, at most DocumentReader::kMaxDocumentBytes). A file that is refused, or
    holds another document, gives an empty store and is set aside (RefusedFiles) before anything
    is written over it. Saves replace the file in one step through FileReplacer (every byte on
    the disk first; through links; never over a read-only file), and tell SaveFailures how they
    went.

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

    void setXml (const juce::String& key, const juce::XmlElement& value);
    void setText (const juce::String& key, const juce::String& value);

    /** Writes every key into the file. Fails, saying why, when nothing was written (a refused file
        that could not be set aside, a read-only file, a folder that cannot be written, a full
        disk). */
    juce::Result save();

    const juce::File& getFile() const noexcept { return file; }

    static constexpr const char* kRootTag = "PROPERTIES";
    static constexpr const char* kValueTag = "VALUE";
    static constexpr const char* kNameAttribute = "name";
    static constexpr const char* kTextAttribute = "val";

    /** Why nothing is written over a refused file that could not be set aside. */
    static constexpr const char* kKeptInPlaceReason = "a file that could not be read is in its place and is kept as it is";

private:
    juce::XmlElement* findValue (const juce::String& key) const;
    /** The key's entry, made empty (a new one when there is none). */
    juce::XmlElement& clearedValue (const juce::String& key);

    juce::File file;
    juce::XmlElement document { kRootTag };
    // A refused file that could not be set aside: saves leave it alone.
    bool fileLeftInPlace = false;

    JUCE_DECLARE_NON_COPYABLE (StandaloneSettingsFile)
};

} // namespace orbel
