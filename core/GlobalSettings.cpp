/*
 * Works out the per-user folders and keeps two settings documents, one for the product and one
 * shared across the maker's products. Folder getters build on one another from the data folder and
 * create what is missing as they go, so asking for a path can touch the disk. A document is read
 * at first use, or again on an explicit load, and then lives in memory, where the typed getters
 * and setters work on it. Saves write the whole document. Each store also carries a flag from its
 * latest read that blocks saving while an unreadable file still occupies its place.
 */
#include "core/GlobalSettings.h"

#include "core/DocumentReader.h"
#include "core/DocumentWriter.h"
#include "core/FileReplacer.h"
#include "core/NumberText.h"
#include "core/RefusedFiles.h"
#include "core/SaveFailures.h"

#include <cmath>
#include <cstdio>

#include <pwd.h>
#include <unistd.h>

namespace orbel
{

namespace
{
    // Sub-folders of the per-user data folder
    constexpr const char* settingsFolderName = "Settings";
    constexpr const char* tempFolderName = "Temp";
    constexpr const char* newsFolderName = "News";
    constexpr const char* languagesFolderName = "Languages";
    constexpr const char* presetsSubPath = "Presets";  // then the product name
    constexpr const char* samplesSubPath = "Samples";  // then the product name
    // Begins and ends with a slash because it is joined to the home folder and the maker name as
    // plain text.
    constexpr const char* homeDataSubPath = "/.local/share/";

    constexpr const char* settingsExtension = ".vls";
    constexpr const char* midiLearnExtension = ".vml";
    constexpr const char* vcsExtension = ".vcs";
    constexpr const char* newsExtension = ".vln";
    constexpr const char* rootTagSuffix = "_GLOBAL_SETTINGS";

    // Separates the current samples path from stale ones appended after it
    constexpr const char* samplesPathSeparator = "||";

    bool isSetAndNotBlank (const juce::String& value)
    {
        // Trimming one end is enough: a value of nothing but spaces becomes empty, and any other
        // value keeps at least one character.
        return value.trimStart().isNotEmpty();
    }

    /** The framework expands "~" from HOME even when HOME is blank (giving the root folder); the
        user database knows the real home folder. "~" remains when it does not. */
    juce::String userHomeFromPasswordDatabase()
    {
        constexpr size_t bufferBytes = 4096; // room for the entry's strings
        char buffer[bufferBytes];
        passwd entry {};
        passwd* found = nullptr;

        // A return of 0 with a null result means that the user has no entry, so both are tested.
        // The entry's strings lie in the local buffer, so the folder is copied into a String
        // before returning. An entry too long for the buffer gives an error code and ends in the
        // fallback below.
        if (::getpwuid_r (::getuid(), &entry, buffer, bufferBytes, &found) == 0 && found != nullptr
            && found->pw_dir != nullptr && found->pw_dir[0] == '/')
            return juce::String::fromUTF8 (found->pw_dir);

        return "~";
    }

    /** A link is replaced by its target; the folder is made when nothing exists there. */
    juce::File resolveFolder (juce::File folder, bool createWhenMissing)
    {
        // The link is followed before the existence test, so a link whose target is missing gets
        // that target created.
        if (folder.isSymbolicLink())
            folder = folder.getLinkedTarget();

        // Missing parent folders are made too. A failure is not reported here: the caller gets the
        // path either way.
        if (createWhenMissing && ! folder.exists())
            folder.createDirectory();

        return folder;
    }

    /** NaN falls back to the default; everything else is kept in [low, high]. */
    double clampOrDefault (double value, double defaultValue, double low, double high)
    {
        // NaN needs its own test because it compares false with both limits and would pass through
        // jlimit unchanged. Infinities do not: they end at the nearer limit.
        if (std::isnan (value))
            return defaultValue;

        return juce::jlimit (low, high, value);
    }
} // namespace

//==============================================================================
GlobalSettings::GlobalSettings (const juce::String& productNameToUse, const juce::String& makerNameToUse)
    : productName (productNameToUse.removeCharacters (" ")),
      makerName (makerNameToUse.removeCharacters (" "))
{
}

// The documents are dropped without saving.
GlobalSettings::~GlobalSettings() = default;

//==============================================================================
juce::File GlobalSettings::getDataFolder() const
{
    // With XDG_DATA_HOME "/data" and the maker "Maker" the result is "/data/Maker". With it unset
    // and HOME "/home/u" it is "/home/u/.local/share/Maker".
    const auto xdgDataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto home = juce::SystemStats::getEnvironmentVariable ("HOME", {});

    juce::String path;

    // A relative XDG_DATA_HOME is invalid and would put the folder below whatever the host's
    // working directory happens to be: it is ignored like an unset one.
    if (isSetAndNotBlank (xdgDataHome) && xdgDataHome.startsWithChar ('/'))
        path = xdgDataHome + "/" + makerName;
    else if (isSetAndNotBlank (home))
        path = home + homeDataSubPath + makerName;
    else
        path = userHomeFromPasswordDatabase() + homeDataSubPath + makerName;

    return resolveFolder (juce::File (path), true);
}

juce::File GlobalSettings::getPresetsFolder() const
{
    // The product name has already lost its spaces, so "My Synth" gives "Presets/MySynth" below
    // the data folder.
    return resolveFolder (getDataFolder().getChildFile (presetsSubPath).getChildFile (productName), true);
}

juce::File GlobalSettings::getSettingsFolder() const
{
    return resolveFolder (getDataFolder().getChildFile (settingsFolderName), true);
}

juce::File GlobalSettings::getTempFolder() const
{
    return resolveFolder (getDataFolder().getChildFile (tempFolderName), true);
}

juce::File GlobalSettings::getNewsFolder() const
{
    // This folder sits inside the temporary folder, not directly in the data folder, so clearing
    // the temporary folder removes it as well.
    return resolveFolder (getTempFolder().getChildFile (newsFolderName), true);
}

juce::File GlobalSettings::getLanguagesFolder (bool shared) const
{
    auto folder = getDataFolder().getChildFile (languagesFolderName);

    // The shared folder is the parent of the per-product ones.
    if (! shared)
        folder = folder.getChildFile (productName);

    return resolveFolder (folder, true);
}

juce::File GlobalSettings::getDefaultSamplesFolder() const
{
    // Returned as a plain path: no link is followed and the product's folder is not created.
    // getSamplesFolder does both when it falls back to it.
    return getDataFolder().getChildFile (samplesSubPath).getChildFile (productName);
}

juce::File GlobalSettings::getSamplesFolder()
{
    // This reloads the product store and saves it again, so every call costs file access, and the
    // method cannot be const.
    const auto customPath = getCustomSamplesPath();

    // juce::File takes absolute paths only ("~" counts); anything else falls back to the default.
    if (customPath.isNotEmpty() && juce::File::isAbsolutePath (customPath))
        return resolveFolder (juce::File (customPath), false);

    return resolveFolder (getDefaultSamplesFolder(), true);
}

//==============================================================================
juce::File GlobalSettings::getProductSettingsFile() const
{
    return getSettingsFolder().getChildFile (productName + settingsExtension);
}

juce::File GlobalSettings::getMakerSettingsFile() const
{
    // Both stores share one folder and one extension, so only the two names keep their files
    // apart.
    return getSettingsFolder().getChildFile (makerName + settingsExtension);
}

juce::File GlobalSettings::getMidiLearnFile() const
{
    return getSettingsFolder().getChildFile (productName + midiLearnExtension);
}

juce::File GlobalSettings::getProductVcsFile() const
{
    return getSettingsFolder().getChildFile (productName + vcsExtension);
}

juce::File GlobalSettings::getNewsFile() const
{
    return getNewsFolder().getChildFile (productName + newsExtension);
}

juce::File GlobalSettings::getPluginFile()
{
    // In a plug-in this is the plug-in's own binary, not the host's executable.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

//==============================================================================
juce::String GlobalSettings::getProductRootTag() const
{
    return productName + rootTagSuffix;
}

juce::String GlobalSettings::getMakerRootTag() const
{
    // Only the maker's tag is upper-cased: "Maker" gives "MAKER_GLOBAL_SETTINGS", while the
    // product "MySynth" gives "MySynth_GLOBAL_SETTINGS". The tags name newly made stores only,
    // since a file that loads keeps its own root.
    return makerName.toUpperCase() + rootTagSuffix;
}

std::unique_ptr<juce::XmlElement> GlobalSettings::readStore (const juce::File& file, const juce::String& rootTag, bool sort,
                                                              bool& fileLeftInPlace)
{
    // Only when nothing at all is there: a FIFO, device or link in its place is left alone (and
    // refused by the reader).
    if (! file.exists() && ! file.isSymbolicLink())
        file.create();

    // Whatever root the file holds is taken; nothing usable gives an empty store. A sorted load
    // has the reader sort the attributes once, ignoring case, as it builds the element.
    auto result = DocumentReader::readFile (file, sort ? DocumentReader::AttributeOrder::byNameIgnoringCase
                                                       : DocumentReader::AttributeOrder::asWritten);
    // Cleared on every read, so a file that was refused once no longer blocks saving after a later
    // load succeeds.
    fileLeftInPlace = false;

    if (result.document != nullptr)
        return std::move (result.document);

    // A refused file holds the user's keys: it is kept beside the new one before any save, and
    // an empty file takes its place, as for a missing one.
    if (result.outcome != DocumentReader::Outcome::empty)
    {
        const auto fate = RefusedFiles::setAside (file, DocumentReader::describe (result.outcome));
        fileLeftInPlace = fate == RefusedFiles::Fate::leftInPlace;

        // Only after the refused file has been set aside is its name free for an empty one.
        if (fate == RefusedFiles::Fate::setAside)
            file.create();
    }

    // Reached for an empty file as well as a refused one. The result is therefore never null,
    // which the callers rely on when they dereference it.
    return std::make_unique<juce::XmlElement> (rootTag);
}

bool GlobalSettings::writeStore (juce::XmlElement& document, const juce::File& file, bool fileLeftInPlace)
{
    // What stays in memory is what the file then holds.
    DocumentWriter::makeHoldable (document);

    // With a refused file still in place, nothing is opened or written; a failure carrying the
    // reason takes the place of the write's result.
    const auto outcome = fileLeftInPlace ? juce::Result::fail (keptInPlaceReason)
                                         : replaceFileContents (file, [&document] (juce::OutputStream& out)
                                           {
                                               document.writeTo (out, juce::XmlElement::TextFormat());
                                               return true;
                                           });

    // The store holds what the user chose: a failure reaches the window.
    SaveFailures::told (file, outcome);
    return outcome.wasOk();
}

juce::Result GlobalSettings::replaceFileContents (const juce::File& target,
                                                  const std::function<bool (juce::OutputStream&)>& writeContents)
{
    return FileReplacer::replaceContents (target, writeContents);
}

juce::XmlElement* GlobalSettings::loadProductSettings (bool sort)
{
    // Replaces the document in memory: values set without saving are lost, and pointers or
    // references from an earlier load become invalid. The flag is renewed by the same read, so it
    // matches the document.
    productSettings = readStore (getProductSettingsFile(), getProductRootTag(), sort, productFileLeftInPlace);
    return productSettings.get();
}

juce::XmlElement* GlobalSettings::loadMakerSettings (bool sort)
{
    // Drops unsaved values and invalidates earlier pointers in the same way as the product load.
    makerSettings = readStore (getMakerSettingsFile(), getMakerRootTag(), sort, makerFileLeftInPlace);
    return makerSettings.get();
}

juce::XmlElement& GlobalSettings::productDocument()
{
    // Loads once only; later calls return the copy in memory even if the file has changed since.
    if (productSettings == nullptr)
        loadProductSettings (true);

    return *productSettings;
}

juce::XmlElement& GlobalSettings::makerDocument()
{
    if (makerSettings == nullptr)
        loadMakerSettings (true);

    return *makerSettings;
}

bool GlobalSettings::saveProductSettings()
{
    // Must come before the flag is read: when nothing is loaded yet, this call loads the store and
    // sets the flag that writeStore is given.
    auto& document = productDocument();
    return writeStore (document, getProductSettingsFile(), productFileLeftInPlace);
}

bool GlobalSettings::saveMakerSettings()
{
    // Fetched first for the same reason as in saveProductSettings: a first load may raise the flag
    // passed below.
    auto& document = makerDocument();
    return writeStore (document, getMakerSettingsFile(), makerFileLeftInPlace);
}

//==============================================================================
juce::String GlobalSettings::getString (const juce::String& key, const juce::String& defaultValue)
{
    // The default stands in for a missing key only; a key that is present with an empty value
    // gives an empty string.
    return productDocument().getStringAttribute (key, defaultValue);
}

bool GlobalSettings::getBool (const juce::String& key, bool defaultValue)
{
    // A present value counts as true when it starts with 1, t or y in either case. Any other text
    // reads as false, not as the default.
    return productDocument().getBoolAttribute (key, defaultValue);
}

int GlobalSettings::getInt (const juce::String& key, int defaultValue)
{
    // The framework's own integer getter would turn text such as "abc" into 0 instead of the
    // default.
    return NumberText::integerAttribute (productDocument(), key, defaultValue);
}

double GlobalSettings::getDouble (const juce::String& key, double defaultValue)
{
    return NumberText::decimalAttribute (productDocument(), key, defaultValue);
}

void GlobalSettings::setString (const juce::String& key, const juce::String& value, bool saveNow)
{
    productDocument().setAttribute (key, value);

    // Without saveNow the value stays in memory until some later save of this store writes it; a
    // reload or the destructor discards it.
    if (saveNow)
        saveProductSettings();
}

void GlobalSettings::setInt (const juce::String& key, int value, bool saveNow)
{
    productDocument().setAttribute (key, value);

    if (saveNow)
        saveProductSettings();
}

void GlobalSettings::setDouble (const juce::String& key, double value, bool saveNow)
{
    productDocument().setAttribute (key, value);

    if (saveNow)
        saveProductSettings();
}

juce::String GlobalSettings::getMakerString (const juce::String& key, const juce::String& defaultValue)
{
    return makerDocument().getStringAttribute (key, defaultValue);
}

bool GlobalSettings::getMakerBool (const juce::String& key, bool defaultValue)
{
    return makerDocument().getBoolAttribute (key, defaultValue);
}

int GlobalSettings::getMakerInt (const juce::String& key, int defaultValue)
{
    return NumberText::integerAttribute (makerDocument(), key, defaultValue);
}

double GlobalSettings::getMakerDouble (const juce::String& key, double defaultValue)
{
    return NumberText::decimalAttribute (makerDocument(), key, defaultValue);
}

void GlobalSettings::setMakerString (const juce::String& key, const juce::String& value, bool saveNow)
{
    // Changes the copy loaded earlier. To keep keys that another product has saved since, call
    // loadMakerSettings first, because a save writes this whole copy over the file.
    makerDocument().setAttribute (key, value);

    if (saveNow)
        saveMakerSettings();
}

void GlobalSettings::setMakerInt (const juce::String& key, int value, bool saveNow)
{
    makerDocument().setAttribute (key, value);

    if (saveNow)
        saveMakerSettings();
}

void GlobalSettings::setMakerDouble (const juce::String& key, double value, bool saveNow)
{
    makerDocument().setAttribute (key, value);

    if (saveNow)
        saveMakerSettings();
}

juce::String GlobalSettings::getCustomSamplesPath()
{
    // Reloaded so that a path saved by another owner is seen. The reference holds until the next
    // load; the save below does not replace the document.
    auto& document = *loadProductSettings (true);
    auto path = DocumentWriter::pathFromAttribute (document.getStringAttribute (customSamplesPathKey, {}));

    // "/a/new||/a/old" becomes "/a/new". Text that starts with the separator becomes empty, which
    // getSamplesFolder treats as no custom path.
    if (path.contains (samplesPathSeparator))
        path = path.upToFirstOccurrenceOf (samplesPathSeparator, false, false);

    // Written back in the encoded form that pathFromAttribute undoes on the next read. This
    // happens even when nothing was cut, so a missing key becomes a present one.
    document.setAttribute (customSamplesPathKey, DocumentWriter::pathAttribute (path));
    saveProductSettings();
    return path;
}

//==============================================================================
GlobalSettings::ProcessorValues GlobalSettings::readProcessorValues (bool standaloneBuild)
{
    // The struct's initial values double as the defaults for missing or malformed keys.
    ProcessorValues values;

    // The reference stays valid through the product load below, which replaces only the other
    // document.
    const auto& makerDoc = *loadMakerSettings (true);
    values.leftHandedMouse = makerDoc.getBoolAttribute (leftHandedMouseKey, values.leftHandedMouse);

    const auto& doc = *loadProductSettings (true);

    // A stored 3.0 becomes 2.0 and 0.1 becomes 0.5, while malformed text gives 1.0.
    values.windowScale = clampOrDefault (NumberText::decimalAttribute (doc, windowSizeKey, values.windowScale),
                                         values.windowScale, minWindowScale, maxWindowScale);

    // A stored 7 becomes 4 and -2 becomes 0.
    values.gainBoost = juce::jlimit (0, maxGainBoost, NumberText::integerAttribute (doc, gainBoostKey, values.gainBoost));
    values.updateCustomWaves = doc.getBoolAttribute (updateCustomWavesKey, values.updateCustomWaves);

    if (standaloneBuild)
    {
        // -1 (every channel) or 1..16; anything else means every channel
        const auto channel = NumberText::integerAttribute (doc, midiChannelKey, values.midiChannel);
        // Channel 16 is kept, while 0 and 17 both become -1 instead of moving to the nearest
        // channel.
        values.midiChannel = (channel >= 1 && channel <= numMidiChannels) ? channel : -1;
    }

    values.helpTourDone = doc.getBoolAttribute (helpTourDoneKey, values.helpTourDone);

    // Limited as a double before narrowing. The limits of 0.5 either way are exact in a float, so
    // the result cannot round past them; 0.8 becomes 0.5.
    values.brightness = (float) clampOrDefault (NumberText::decimalAttribute (doc, brightnessKey, 0.0),
                                                0.0, -maxSkinAdjust, maxSkinAdjust);
    values.contrast = (float) clampOrDefault (NumberText::decimalAttribute (doc, contrastKey, 0.0),
                                              0.0, -maxSkinAdjust, maxSkinAdjust);
    return values;
}

bool GlobalSettings::saveProcessorValues (const ProcessorValues& values, bool standaloneBuild)
{
    // leftHandedMouse is not written here, as it belongs to the maker store.
    auto& doc = *loadProductSettings (true);

    // NaN is stored as 1.0, and other values are brought into 0.5 to 2.0 before they reach the
    // file.
    doc.setAttribute (windowSizeKey, clampOrDefault (values.windowScale, 1.0, minWindowScale, maxWindowScale));
    // Stored as given; readProcessorValues applies the range of 0 to 4 when it is read back.
    doc.setAttribute (gainBoostKey, values.gainBoost);
    doc.setAttribute (updateCustomWavesKey, values.updateCustomWaves ? 1 : 0);

    // Other builds leave the key as the file had it, so the channel chosen in a standalone build
    // survives their saves.
    if (standaloneBuild)
        doc.setAttribute (midiChannelKey, values.midiChannel);

    doc.setAttribute (helpTourDoneKey, values.helpTourDone ? 1 : 0);
    // Both skin values go in as given and are limited to -0.5 to 0.5 on the next read.
    doc.setAttribute (brightnessKey, (double) values.brightness);
    doc.setAttribute (contrastKey, (double) values.contrast);

    // False when the write failed or a refused file is still in place; the new values then remain
    // in memory only.
    return saveProductSettings();
}

} // namespace orbel
