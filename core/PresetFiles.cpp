#include "core/PresetFiles.h"

#include "core/DocumentReader.h"
#include "core/DocumentWriter.h"
#include "core/FileReplacer.h"
#include "core/OrbelParameter.h"
#include "core/PathBytes.h"
#include "core/SaveFailures.h"
#include "core/StateDocument.h"
#include "core/ZaplingAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

//==============================================================================================
juce::String PresetFiles::signatureRendering (const juce::File& file)
{
    // Only a regular file is read, and only its first bytes.
    juce::MemoryBlock bytes;
    if (DocumentReader::readRegularFile (file, (size_t) kSignatureBytes, bytes, true) != DocumentReader::Outcome::accepted)
        return {};
    return signatureRendering (bytes.getData(), bytes.getSize());
}

juce::String PresetFiles::signatureRendering (const void* data, size_t size)
{
    const auto numRead = juce::jmin (size, (size_t) kSignatureBytes);
    auto* bytes = static_cast<const char*> (data);

    juce::String rendering;
    rendering.preallocateBytes (numRead * 8);
    for (size_t i = 0; i < numRead; ++i)
    {
        // The byte as a signed 8-bit number, widened to 32 bits, in hexadecimal: 0xE2 -> ffffffe2.
        const auto widened = (std::uint32_t) (std::int32_t) (std::int8_t) bytes[i];
        char text[9] {};
        std::snprintf (text, sizeof (text), "%x", (unsigned) widened);
        rendering << text;
    }
    return rendering;
}

bool PresetFiles::passesSignatureTest (const juce::File& file, const juce::String& signature)
{
    const auto rendering = signatureRendering (file);
    return rendering.isNotEmpty() && rendering.contains (signature);
}

bool PresetFiles::passesSignatureTest (const void* data, size_t size, const juce::String& signature)
{
    const auto rendering = signatureRendering (data, size);
    return rendering.isNotEmpty() && rendering.contains (signature);
}

bool PresetFiles::hasContents (const juce::File& file, const void* data, size_t size)
{
    juce::MemoryBlock stored;
    return file.existsAsFile() && file.getSize() == (juce::int64) size && file.loadFileAsData (stored)
           && stored.getSize() == size && (size == 0 || std::memcmp (stored.getData(), data, size) == 0);
}

namespace
{
/** The path with every link and dot-dot resolved by the system; empty when it does not exist. */
juce::String realPath (const juce::File& file)
{
    return PathBytes::realPath (file.getFullPathName());
}

/** A ".vlp" name whose real folder lies inside the real presets folder (the file itself need not
    exist). */
bool isPresetPlaceInside (const juce::File& file, const juce::File& presetsFolder)
{
    if (file.getFileExtension() != PresetFiles::kExtension)
        return false;

    const auto realFolder = realPath (presetsFolder);
    const auto parent = realPath (file.getParentDirectory());
    return realFolder.isNotEmpty() && parent.isNotEmpty() && (parent == realFolder || parent.startsWith (realFolder + "/"));
}
} // namespace

bool PresetFiles::isPresetFileInside (const juce::File& file, const juce::File& presetsFolder)
{
    // Exactly ".vlp", as the preset browser lists them.
    if (file == juce::File() || ! PathBytes::isRegularFile (file.getFullPathName()) || file.getFileExtension() != kExtension)
        return false;

    // Compare the real locations, so that neither "..", nor a link inside the folder that points
    // elsewhere, lets a path out of the folder.
    const auto realFile = realPath (file);
    const auto realFolder = realPath (presetsFolder);
    return realFile.isNotEmpty() && realFolder.isNotEmpty()
           && realFile.startsWith (realFolder + "/")
           && juce::File (realFile).getFileExtension() == kExtension;
}

bool PresetFiles::maySaveTo (const juce::File& file, const juce::File& presetsFolder)
{
    if (file == juce::File())
        return false;

    if (file.isSymbolicLink())
    {
        // The end of the chain decides, whether or not a file is there yet (a dangling link).
        const auto target = orbel::FileReplacer::followLinks (file);
        return target != juce::File() && isPresetPlaceInside (target, presetsFolder)
               && (! target.exists() || isPresetFileInside (target, presetsFolder));
    }

    return ! file.exists() || isPresetFileInside (file, presetsFolder);
}

//==============================================================================================
// The processor's preset operations (message thread).
juce::String ZaplingAudioProcessor::savePresetFile (const juce::String& path)
{
    const auto state = createStateXml();

    if (! juce::File::isAbsolutePath (path) || path.startsWithChar ('~'))
        return PresetFiles::kSaveFailedMessage;

    // The file's text: the document with the XML declaration, in the default layout.
    juce::MemoryOutputStream text;
    DocumentWriter::makeHoldable (*state);
    state->writeTo (text);

    const juce::File file (path);
    // Missing folders are created; whether that worked shows in the write.
    const auto created = file.getParentDirectory().createDirectory();
    juce::ignoreUnused (created);

    // Written beside the target and moved over it only once it reads back whole: a failed write
    // is reported as a failure and leaves an older preset of that name as it was. (A short write
    // is not always reported by the stream, so the bytes are compared.) A preset that is a link
    // is written through to the file it names; a read-only preset is refused.
    const auto replaced = orbel::FileReplacer::replaceContents (
        file,
        [&text] (juce::OutputStream& out) { return out.write (text.getData(), text.getDataSize()); },
        [&text] (const juce::File& written) { return PresetFiles::hasContents (written, text.getData(), text.getDataSize()); });
    if (replaced.failed())
    {
        // The window's message is one fixed text; the reason goes to stderr.
        std::fprintf (stderr, "%s\n", orbel::SaveFailures::describe (file, replaced.getErrorMessage()).toRawUTF8());
        return PresetFiles::kSaveFailedMessage;
    }

    if (! PresetFiles::hasContents (file, text.getData(), text.getDataSize())
        || ! PresetFiles::passesSignatureTest (file, PresetFiles::kSaveSignature))
        return PresetFiles::kSaveFailedMessage;

    return {};
}

bool ZaplingAudioProcessor::loadPresetFile (const juce::String& path)
{
    // The preset path follows the choice, even when the file cannot be loaded.
    presetPath = path;

    if (! juce::File::isAbsolutePath (path) || path.startsWithChar ('~'))
        return false;

    // Read once, as a regular file of bounded size; the signature test and the parse both work on
    // those bytes.
    juce::MemoryBlock bytes;
    if (DocumentReader::readRegularFile (juce::File (path), DocumentReader::kMaxDocumentBytes, bytes) != DocumentReader::Outcome::accepted
        || ! PresetFiles::passesSignatureTest (bytes.getData(), bytes.getSize(), PresetFiles::kLoadSignature))
        return false;

    const auto state = DocumentReader::parse (bytes.getData(), bytes.getSize()).document;
    if (state == nullptr || state->getTagName() != StateDocument::tagFor (getName()))
        return false;

    applyStateXml (state.get(), true);
    return true;
}

void ZaplingAudioProcessor::loadInitPreset()
{
    const auto init = globalSettings.getPresetsFolder().getChildFile (PresetFiles::kInitPresetFileName);

    // The Init preset's values become every parameter's default. An Init file that cannot be
    // loaded counts as none, so that no parameter keeps a start-up value as its default.
    if (init.existsAsFile() && loadPresetFile (init.getFullPathName()))
    {
        for (auto* parameter : parameters)
            parameter->setDefaultValue (parameter->getValue());
        return;
    }

    for (auto* parameter : parameters)
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

juce::File ZaplingAudioProcessor::getUsablePresetFile()
{
    // The path may come from a host chunk: never trust it as a file outside the presets folder.
    if (! juce::File::isAbsolutePath (presetPath) || presetPath.startsWithChar ('~'))
        return {};

    const juce::File file (presetPath);
    return PresetFiles::isPresetFileInside (file, globalSettings.getPresetsFolder()) ? file : juce::File();
}

//==============================================================================================
namespace
{
/** Without an X display the framework's clipboard has no connection to talk through. */
bool clipboardAvailable()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    return windowSystem != nullptr && windowSystem->isX11Available() && windowSystem->getDisplay() != nullptr;
}
} // namespace

void ZaplingAudioProcessor::copyStateToClipboard()
{
    if (! clipboardAvailable())
        return;

    juce::SystemClipboard::copyTextToClipboard (stateText());
}

void ZaplingAudioProcessor::pasteStateFromClipboard()
{
    if (! clipboardAvailable())
        return;

    applyStateText (juce::SystemClipboard::getTextFromClipboard());
}

juce::String ZaplingAudioProcessor::stateText()
{
    const auto state = createStateXml();
    DocumentWriter::makeHoldable (*state);
    return state->toString();
}

void ZaplingAudioProcessor::applyStateText (const juce::String& text)
{
    const auto state = StateDocument::parse (text);
    applyStateXml (state.get(), false);
}
