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
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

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
/** Folders looked at, at most, when the links to folders inside the presets folder are looked
    for (as many as the preset menu lists), and how deep below the presets folder. */
constexpr int kMaxFoldersSearched = 2000;
constexpr int kMaxFolderDepth = 16;

/** The path with every link and dot-dot resolved by the system; empty when it does not exist. */
juce::String realPath (const juce::File& file)
{
    return PathBytes::realPath (file.getFullPathName());
}

/** True when a real path is a real folder or lies inside it. */
bool isWithin (const juce::String& realPathOfSomething, const juce::String& realFolder)
{
    return realFolder.isNotEmpty() && realPathOfSomething.isNotEmpty()
           && (realPathOfSomething == realFolder || realPathOfSomething.startsWith (realFolder + "/"));
}

/** A ".vlp" name whose real folder lies inside the real presets folder (the file itself need not
    exist). */
bool isPresetPlaceInside (const juce::File& file, const juce::File& presetsFolder)
{
    if (file.getFileExtension() != PresetFiles::kExtension)
        return false;

    return isWithin (realPath (file.getParentDirectory()), realPath (presetsFolder));
}

/** The real folders that folder links inside the presets folder lead to, each once. Only the
    presets folder's own sub-folders are searched: a link inside a linked folder (a link that came
    with a synced folder, say) makes nothing else part of the presets folder. */
juce::StringArray linkedFolders (const juce::String& realPresetsFolder)
{
    juce::StringArray linked;
    std::vector<std::pair<std::string, int>> toSearch { { PathBytes::toBytes (realPresetsFolder), 0 } };
    std::set<std::string> searched { toSearch.front().first };

    for (int foldersLeft = kMaxFoldersSearched; ! toSearch.empty() && foldersLeft > 0; --foldersLeft)
    {
        const auto [folder, depth] = toSearch.back();
        toSearch.pop_back();

        auto* dir = ::opendir (folder.c_str());
        if (dir == nullptr)
            continue;

        while (const auto* entry = ::readdir (dir))
        {
            const std::string name (entry->d_name);
            if (name == "." || name == ".." || entry->d_type == DT_REG)
                continue;

            const auto child = folder + "/" + name;
            struct stat own {}, named {};
            if (::lstat (child.c_str(), &own) != 0 || ::stat (child.c_str(), &named) != 0 || ! S_ISDIR (named.st_mode))
                continue;

            char* resolved = ::realpath (child.c_str(), nullptr);
            if (resolved == nullptr)
                continue;
            const std::string real (resolved);
            std::free (resolved);

            if (! searched.insert (real).second)
                continue;

            if (S_ISLNK (own.st_mode))
                linked.add (PathBytes::toText (real.c_str()));
            else if (depth + 1 < kMaxFolderDepth)
                toSearch.emplace_back (real, depth + 1);
        }

        ::closedir (dir);
    }

    return linked;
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

bool PresetFiles::isNewPresetPlaceInside (const juce::File& file, const juce::File& presetsFolder)
{
    if (file == juce::File() || file.getFileExtension() != kExtension)
        return false;

    // No step up or in place anywhere on the way, whatever the system would make of it.
    juce::StringArray steps;
    steps.addTokens (file.getFullPathName(), "/", "");
    if (steps.contains ("..") || steps.contains ("."))
        return false;

    // Folders still to be made count by the nearest folder on the way that exists.
    auto folder = file.getParentDirectory();
    auto realFolder = realPath (folder);
    while (realFolder.isEmpty())
    {
        const auto parent = folder.getParentDirectory();
        if (parent == folder)
            return false;
        folder = parent;
        realFolder = realPath (folder);
    }

    const auto realPresetsFolder = realPath (presetsFolder);
    if (isWithin (realFolder, realPresetsFolder))
        return true;

    // A folder the user linked into the presets folder (a synced folder, say) is part of it,
    // whether it is reached through the link or by its own path.
    for (const auto& linked : linkedFolders (realPresetsFolder))
        if (isWithin (realFolder, linked))
            return true;

    return false;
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

    if (file.exists())
        return isPresetFileInside (file, presetsFolder);

    return isNewPresetPlaceInside (file, presetsFolder);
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
    // Missing folders are made only on the way to a new preset inside the presets folder, never
    // elsewhere (a name typed as "../../x"); whether that worked shows in the write.
    if (PresetFiles::isNewPresetPlaceInside (file, globalSettings.getPresetsFolder()))
    {
        const auto created = file.getParentDirectory().createDirectory();
        juce::ignoreUnused (created);
    }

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
