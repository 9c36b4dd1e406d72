#pragma once

#include <juce_core/juce_core.h>

/** Preset files: the state document as XML text in a ".vlp" file under the presets folder.

    A preset file passes the signature test when the rendering of its first bytes (see
    signatureRendering) contains the signature. Saving checks the written file against the
    save-side signature, loading against the load-side one; every document the processor writes
    passes both.

    The processor's preset operations (savePresetFile, loadPresetFile, loadInitPreset,
    getUsablePresetFile and the clipboard pair) are defined in PresetFiles.cpp. Message thread. */
class PresetFiles
{
public:
    /** Extension of preset files. */
    static constexpr const char* kExtension = ".vlp";
    /** The start-up preset, directly in the presets folder; its values become the defaults. */
    static constexpr const char* kInitPresetFileName = "Init.vlp";

    /** The rendering of "<Zapling": the start of the root tag, within the first bytes of every
        preset written. */
    static constexpr const char* kLoadSignature = "3c5a61706c696e67";
    /** The rendering of "_SETTING", the rest of the root tag. */
    static constexpr const char* kSaveSignature = "5f53455454494e47";
    /** At most this many bytes from the start of a file are rendered (4 KiB). */
    static constexpr int kSignatureBytes = 4096;

    /** The one message for every failed save. */
    static constexpr const char* kSaveFailedMessage = "The preset could not be saved to this file.";

    /** The first bytes (at most kSignatureBytes) of a file, each as the lower-case hexadecimal form
        without leading zeros of its value taken as a signed 8-bit number widened to 32 bits
        (0x3C gives "3c", 0x0A "a", 0xE2 "ffffffe2"), joined. Empty when the file cannot be read. */
    static juce::String signatureRendering (const juce::File& file);
    /** The same rendering of bytes already read (at most the first kSignatureBytes are used). */
    static juce::String signatureRendering (const void* data, size_t size);

    /** True when the file is a regular file that yields at least one byte and its rendering
        contains the signature. */
    static bool passesSignatureTest (const juce::File& file, const juce::String& signature);
    /** The same test on bytes already read. */
    static bool passesSignatureTest (const void* data, size_t size, const juce::String& signature);

    /** True when the file holds exactly these bytes. */
    static bool hasContents (const juce::File& file, const void* data, size_t size);

    /** True when the file is an existing ".vlp" file (lower case) inside the folder or one
        of its sub-folders, symbolic links resolved on both sides. */
    static bool isPresetFileInside (const juce::File& file, const juce::File& presetsFolder);

    /** True when a new preset may be made at the path: a ".vlp" name, with no "." or ".." on the
        way, whose folder lies inside the presets folder or inside a folder that a link in the
        presets folder leads to (a synced folder the user linked there). Folders on the way that
        do not exist yet count by the nearest one that does; they may be made. */
    static bool isNewPresetPlaceInside (const juce::File& file, const juce::File& presetsFolder);

    /** True when a save may write to the path: either nothing is there yet and the place is inside
        the folder (isNewPresetPlaceInside), or a preset of the folder (isPresetFileInside) is
        replaced. A symbolic link counts by the file it finally names, also when that does not
        exist yet: a link may only lead to a ".vlp" file inside the folder, never write a file
        elsewhere. */
    static bool maySaveTo (const juce::File& file, const juce::File& presetsFolder);
};
