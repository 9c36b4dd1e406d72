/*
 * Exercises orbel::GlobalSettings against real files in a sandbox: where its folders and files
 * lie, how its product and maker XML stores load and save, and what happens to damaged or
 * out-of-range content. A test usually plants text straight into a store file, drives one settings
 * object, then checks the outcome on disk or through a freshly made object. The fresh object
 * matters because a settings object holds its loaded document in memory and would show its own
 * unsaved values. Expected paths are built from the sandbox rather than from the class under test,
 * so the two can disagree.
 */
#include "core/GlobalSettings.h"
#include "tests/core/UserFolderSandbox.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{

// GoogleTest builds a new fixture for each TEST_F, so the sandbox member is new each time and no
// test sees another's store files.
class GlobalSettingsTest : public ::testing::Test
{
protected:
    // The names carry a space on purpose: the tests expect "Zapling" and "Vantrel" in getters,
    // file names and root tags, so the space has to be dropped on the way.
    orbel::GlobalSettings makeSettings() const { return { "Zap ling", "Van trel" }; }

    // Only composes the path and creates nothing, so a test can still check whether the settings
    // object made the folder itself.
    juce::File settingsFolder() const { return sandbox.dataFolder().getChildFile ("Settings"); }
    juce::File productFile() const { return settingsFolder().getChildFile ("Zapling.vls"); }
    juce::File makerFile() const { return settingsFolder().getChildFile ("Vantrel.vls"); }

    // ASSERT_TRUE needs a function returning void, and a failure here leaves only this helper: it
    // is recorded, but the calling test runs on.
    void writeProductFile (const juce::String& text) const
    {
        // The text cannot be written into a missing folder, and a test may plant its file before
        // any settings object has made one. An existing folder is no error.
        settingsFolder().createDirectory();
        ASSERT_TRUE (productFile().replaceWithText (text));
    }

    void writeMakerFile (const juce::String& text) const
    {
        settingsFolder().createDirectory();
        ASSERT_TRUE (makerFile().replaceWithText (text));
    }

    // Returns the names in document order, so comparing the list checks both which keys exist and
    // how they are ordered.
    static juce::StringArray attributeNames (const juce::XmlElement& element)
    {
        juce::StringArray names;

        for (int i = 0; i < element.getNumAttributes(); ++i)
            names.add (element.getAttributeName (i));

        return names;
    }

    UserFolderSandbox sandbox;
};

//==============================================================================
TEST_F (GlobalSettingsTest, DataFolderUsesXdgDataHomeOnlyWhenItIsAnAbsolutePath)
{
    const auto xdg = sandbox.xdgDataHome.getFullPathName().toStdString();
    // The maker's name is the folder below the data home; .local/share under the home folder is
    // the XDG default when the variable gives nothing usable.
    const auto viaXdg = sandbox.xdgDataHome.getChildFile ("Vantrel");
    const auto viaHome = sandbox.home.getChildFile (".local/share/Vantrel");

    struct Case
    {
        const char* name;
        // Keeps an unset variable apart from one that is set but empty; both are expected to lead
        // to the home folder.
        std::optional<std::string> xdgValue; // nullopt: unset
        juce::File expected;
    };

    // The value is judged as it stands, without trimming: a path behind a leading space does not
    // start with a slash, so it counts as relative and the home folder is used.
    const std::vector<Case> cases {
        { "absolute", xdg, viaXdg },
        { "absolute with trailing slash", xdg + "/", viaXdg },
        { "unset", std::nullopt, viaHome },
        { "empty", std::string(), viaHome },
        { "white space only", std::string (" \t "), viaHome },
        { "relative", std::string ("relative-data"), viaHome },
        { "absolute behind a leading space", " " + xdg, viaHome },
    };

    // A relative value resolved by mistake would create its folder here, which is why this place
    // is checked on every pass.
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Five cases share the home result. Without clearing, the folder made by the first of them
        // would satisfy isDirectory for the rest.
        sandbox.root.getChildFile ("xdg").deleteRecursively();
        sandbox.home.getChildFile (".local").deleteRecursively();

        if (c.xdgValue)
            UserFolderSandbox::setVariable ("XDG_DATA_HOME", *c.xdgValue);
        else
            UserFolderSandbox::unsetVariable ("XDG_DATA_HOME");

        const auto folder = makeSettings().getDataFolder();
        EXPECT_EQ (folder, c.expected) << folder.getFullPathName();
        EXPECT_TRUE (c.expected.isDirectory());
        EXPECT_FALSE (workingFolder.getChildFile ("relative-data").exists());
    }
}

TEST_F (GlobalSettingsTest, FoldersAndFilesLieInTheDataFolderAndFoldersAreMadeWhenMissing)
{
    const auto settings = makeSettings();
    const auto data = sandbox.dataFolder();

    EXPECT_EQ (settings.getProductName(), "Zapling");
    EXPECT_EQ (settings.getMakerName(), "Vantrel");

    // The getters run while this list is being built, so the folders must already exist when the
    // loop below looks for them. The flag of getLanguagesFolder chooses the shared folder (true)
    // or the product's own subfolder (false).
    const std::vector<std::pair<juce::File, juce::File>> madeFolders {
        { settings.getSettingsFolder(), data.getChildFile ("Settings") },
        { settings.getTempFolder(), data.getChildFile ("Temp") },
        { settings.getNewsFolder(), data.getChildFile ("Temp/News") },
        { settings.getLanguagesFolder (true), data.getChildFile ("Languages") },
        { settings.getLanguagesFolder (false), data.getChildFile ("Languages/Zapling") },
    };

    for (const auto& [actual, expected] : madeFolders)
    {
        EXPECT_EQ (actual, expected) << actual.getFullPathName();
        EXPECT_TRUE (expected.isDirectory()) << expected.getFullPathName();
    }

    const auto presets = settings.getPresetsFolder();
    EXPECT_TRUE (presets.isDirectory());
    EXPECT_EQ (presets.getFileName(), "Zapling");
    EXPECT_TRUE (presets.isAChildOf (data));

    // This getter only names the folder. Creating it is left to getSamplesFolder, as the last test
    // in this suite shows.
    const auto samples = settings.getDefaultSamplesFolder();
    EXPECT_EQ (samples.getFileName(), "Zapling");
    EXPECT_TRUE (samples.isAChildOf (data));
    EXPECT_FALSE (samples.exists());

    // Unlike the folder getters, these must not touch the disk: each path is compared, then
    // checked to be still absent.
    const std::vector<std::pair<juce::File, juce::File>> files {
        { settings.getProductSettingsFile(), data.getChildFile ("Settings/Zapling.vls") },
        { settings.getMakerSettingsFile(), data.getChildFile ("Settings/Vantrel.vls") },
        { settings.getMidiLearnFile(), data.getChildFile ("Settings/Zapling.vml") },
        { settings.getProductVcsFile(), data.getChildFile ("Settings/Zapling.vcs") },
        { settings.getNewsFile(), data.getChildFile ("Temp/News/Zapling.vln") },
    };

    for (const auto& [actual, expected] : files)
    {
        EXPECT_EQ (actual, expected) << actual.getFullPathName();
        EXPECT_FALSE (expected.exists()) << expected.getFullPathName();
    }

    EXPECT_TRUE (orbel::GlobalSettings::getPluginFile().existsAsFile());
}

TEST_F (GlobalSettingsTest, FolderThatIsASymbolicLinkResolvesToItsTarget)
{
    // Made before either link exists, so the expectations below hold only if links are resolved
    // when a getter is called, not once at construction.
    const auto settings = makeSettings();

    // The presets folder linked to a folder elsewhere
    const auto presetsTarget = sandbox.root.getChildFile ("shared-presets");
    ASSERT_TRUE (presetsTarget.createDirectory());
    const auto presetsLink = sandbox.dataFolder().getChildFile ("Presets/Zapling");
    // Only the parent is made, because the link itself needs the name "Zapling" to be free.
    ASSERT_TRUE (presetsLink.getParentDirectory().createDirectory());
    ASSERT_TRUE (presetsTarget.createSymbolicLink (presetsLink, false));

    // juce::File compares path names, so returning the link's own path would fail here even though
    // it leads to the same folder.
    EXPECT_EQ (settings.getPresetsFolder(), presetsTarget);

    // The data folder itself linked to a folder that does not exist yet: made at the target
    const auto dataTarget = sandbox.root.getChildFile ("moved-data");
    // The folder has to go so that the link can take its name. Deleting does not follow links by
    // default, so the presets target survives.
    sandbox.dataFolder().deleteRecursively();
    // The link dangles at this point. Making a directory at a dangling link's own path fails
    // because the name is taken, so the getter has to resolve the target first and create that.
    ASSERT_TRUE (dataTarget.createSymbolicLink (sandbox.dataFolder(), false));

    EXPECT_EQ (settings.getDataFolder(), dataTarget);
    EXPECT_TRUE (dataTarget.isDirectory());
    EXPECT_EQ (settings.getSettingsFolder(), dataTarget.getChildFile ("Settings"));
}

//==============================================================================
TEST_F (GlobalSettingsTest, StoreFileThatGivesNoXmlLoadsAsAnEmptyStore)
{
    struct Case
    {
        const char* name;
        std::optional<juce::String> fileText; // nullopt: no file
        juce::String expectedTag;
        double expectedWindowSize;
    };

    // The fallback document has the product name plus "_GLOBAL_SETTINGS" as its root and no keys,
    // so the 1.0 passed as default comes back. A well-formed file keeps even a foreign root, and
    // its 1.5 is read.
    const std::vector<Case> cases {
        { "missing", std::nullopt, "Zapling_GLOBAL_SETTINGS", 1.0 },
        { "empty", juce::String(), "Zapling_GLOBAL_SETTINGS", 1.0 },
        { "not XML", "WindowSize=1.5", "Zapling_GLOBAL_SETTINGS", 1.0 },
        { "cut short", "<Zapling_GLOBAL_SETTINGS WindowSize=\"1.", "Zapling_GLOBAL_SETTINGS", 1.0 },
        { "another root is taken as it is", "<OTHER WindowSize=\"1.5\"/>", "OTHER", 1.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        productFile().deleteFile();

        if (c.fileText)
            writeProductFile (*c.fileText);

        auto settings = makeSettings();
        // The pointer refers to the document held by the settings object, so it must not outlive
        // it.
        const auto* document = settings.loadProductSettings (true);

        ASSERT_NE (document, nullptr);
        EXPECT_EQ (document->getTagName(), c.expectedTag);
        EXPECT_EQ (settings.getDouble ("WindowSize", 1.0), c.expectedWindowSize);
        // Holds for the missing file too: by now the store exists on disk although nothing was
        // set.
        EXPECT_TRUE (productFile().existsAsFile());
    }

    auto settings = makeSettings();
    // The maker's root tag is in capitals, while the product's keeps the case of its name.
    EXPECT_EQ (settings.loadMakerSettings (true)->getTagName(), "VANTREL_GLOBAL_SETTINGS");
    EXPECT_TRUE (makerFile().existsAsFile());
}

TEST_F (GlobalSettingsTest, SortedLoadOrdersKeysIgnoringCaseAndTheNextSaveWritesThatOrder)
{
    writeProductFile (R"(<Zapling_GLOBAL_SETTINGS b="2" A="1" c="3"/>)");

    auto settings = makeSettings();
    // With false the file's order b, A, c is kept; loading again through the same object with true
    // reorders the document to A, b, c.
    EXPECT_EQ (attributeNames (*settings.loadProductSettings (false)), juce::StringArray ({ "b", "A", "c" }));
    EXPECT_EQ (attributeNames (*settings.loadProductSettings (true)), juce::StringArray ({ "A", "b", "c" }));

    // Sorting happens at load, not at save. A sorted save would put a0 between A and b, but the
    // new key is expected last, after c.
    settings.setInt ("a0", 7, true);

    const auto written = productFile().loadFileAsString();
    EXPECT_TRUE (written.startsWith ("<?xml")) << written;
    EXPECT_LT (written.indexOf ("A=\"1\""), written.indexOf ("b=\"2\""));
    EXPECT_LT (written.indexOf ("b=\"2\""), written.indexOf ("c=\"3\""));
    EXPECT_LT (written.indexOf ("c=\"3\""), written.indexOf ("a0=\"7\""));

    // Loaded unsorted so that the list shows the order in the file. It also proves that every key
    // is present, which comparing positions alone does not.
    auto reader = makeSettings();
    EXPECT_EQ (attributeNames (*reader.loadProductSettings (false)), juce::StringArray ({ "A", "b", "c", "a0" }));
}

TEST_F (GlobalSettingsTest, SettersKeepValuesInMemoryUntilASaveWritesTheWholeDocument)
{
    auto settings = makeSettings();
    // The quotes, ampersand and angle brackets have to be escaped in an XML attribute, and the
    // u-umlaut tests the encoding; all must come back unchanged.
    const auto awkwardText = juce::String::fromUTF8 ("Z\u00fcrich & \"quotes\" <x>");

    settings.setInt ("GainBoost", 3, false);
    settings.setString ("Name", awkwardText, false);
    // A second object reads the file, where the unsaved 3 has not arrived, so it gets the default
    // 0.
    EXPECT_EQ (makeSettings().getInt ("GainBoost", 0), 0);

    // The save flag concerns the whole document: this one call also writes GainBoost and Name,
    // which were set without saving.
    settings.setDouble ("WindowSize", 1.25, true);
    {
        auto reader = makeSettings();
        EXPECT_EQ (reader.getDouble ("WindowSize", 1.0), 1.25);
        EXPECT_EQ (reader.getInt ("GainBoost", 0), 3);
        EXPECT_EQ (reader.getString ("Name"), awkwardText);
        EXPECT_EQ (reader.getString ("Missing", "fallback"), "fallback");
    }

    // Booleans go through the integer setters
    settings.setInt ("HelpTourDone", 1, true);
    // The default passed is the opposite of the stored value here and in the check for 0, so a key
    // that was not written could not pass.
    EXPECT_TRUE (makeSettings().getBool ("HelpTourDone", false));
    settings.setInt ("HelpTourDone", 0, true);
    EXPECT_FALSE (makeSettings().getBool ("HelpTourDone", true));

    // The maker store is a file of its own with its own root
    settings.setMakerInt ("VL-LHMouse", 1, false);
    settings.setMakerDouble ("VL-Ratio", 0.5, false);
    settings.setMakerString ("VL-Site", "https://example.org", true);
    {
        auto reader = makeSettings();
        EXPECT_TRUE (reader.getMakerBool ("VL-LHMouse", false));
        EXPECT_EQ (reader.getMakerInt ("VL-LHMouse", 0), 1);
        EXPECT_EQ (reader.getMakerDouble ("VL-Ratio", 0.0), 0.5);
        EXPECT_EQ (reader.getMakerString ("VL-Site"), "https://example.org");
        // The same key asked of the product store gives the default, which shows that the two
        // stores do not share keys.
        EXPECT_FALSE (reader.getBool ("VL-LHMouse", false));
        EXPECT_EQ (reader.loadMakerSettings (false)->getTagName(), "VANTREL_GLOBAL_SETTINGS");
    }

    // Each owner saves its own copy: the last save wins for the whole file
    auto first = makeSettings();
    auto second = makeSettings();
    // These reads make both objects load the file before either saves. The second copy therefore
    // never learns of FirstOnly, and its save drops that key from the file.
    EXPECT_EQ (first.getInt ("GainBoost", 0), 3);
    EXPECT_EQ (second.getInt ("GainBoost", 0), 3);
    first.setInt ("FirstOnly", 1, true);
    second.setInt ("SecondOnly", 1, true);

    auto reader = makeSettings();
    EXPECT_EQ (reader.getInt ("SecondOnly", 0), 1);
    EXPECT_EQ (reader.getInt ("FirstOnly", 0), 0);
}

TEST_F (GlobalSettingsTest, SaveReplacesTheFileInOneStepAndLeavesNoTemporaryFile)
{
    writeProductFile (R"(<Zapling_GLOBAL_SETTINGS GainBoost="1"/>)");
    const auto oldText = productFile().loadFileAsString();

    // A second name for the old file: a save that rewrote the file in place would change it too.
    const auto observer = sandbox.root.getChildFile ("observer.vls");
    // Both names now refer to the same file data. Renaming a new file over the store moves only
    // the store's name, so the observer keeps the old text. A hard link needs both names on one
    // file system, hence a place in the sandbox.
    ASSERT_EQ (::link (productFile().getFullPathName().toRawUTF8(), observer.getFullPathName().toRawUTF8()), 0);

    auto settings = makeSettings();
    settings.setInt ("GainBoost", 2, false);
    ASSERT_TRUE (settings.saveProductSettings());

    EXPECT_EQ (observer.loadFileAsString(), oldText);
    EXPECT_EQ (makeSettings().getInt ("GainBoost", 0), 2);

    // A writer that fails leaves the old file as it was
    const auto before = productFile().loadFileAsString();
    EXPECT_FALSE (orbel::GlobalSettings::replaceFileContents (productFile(), [] (juce::OutputStream& out)
    {
        // Half a root tag is written before failure is reported, so the test also catches a writer
        // that streams straight into the target.
        out.writeText ("<Zapling_GLOBAL_SET", false, false, nullptr);
        return false;
    }));
    EXPECT_EQ (productFile().loadFileAsString(), before);

    // A folder where the file should be is left alone
    const auto folderInTheWay = settingsFolder().getChildFile ("Folder.vls");
    ASSERT_TRUE (folderInTheWay.createDirectory());
    // This writer reports success, so the false result can come only from the folder occupying the
    // name.
    EXPECT_FALSE (orbel::GlobalSettings::replaceFileContents (folderInTheWay, [] (juce::OutputStream&) { return true; }));
    EXPECT_TRUE (folderInTheWay.isDirectory());

    // Names starting with a dot count as hidden on Linux. A difference between the two listings is
    // a hidden leftover, and the total of 2 below also catches a visible one.
    const auto left = settingsFolder().findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, "*", juce::File::FollowSymlinks::no);
    const auto all = settingsFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
    EXPECT_EQ (all.size(), left.size()) << "a hidden temporary file was left behind";
    EXPECT_EQ (all.size(), 2); // Zapling.vls and the folder
}

TEST_F (GlobalSettingsTest, ARefusedStoreFileIsKeptBesideTheNewOneBeforeASaveWritesOverIt)
{
    // Keys the user saved: a refused file must not take them with it at the next save.
    const juce::String productKeys (" WindowSize=\"1.5\" GainBoost=\"2\" Brightness=\"0.25\"");
    // Both key strings start with a space because they are joined directly to the tag name, and in
    // one case to each other.
    const juce::String makerKeys (" VL-LHMouse=\"1\" VL-pn1=\"0\"");

    struct Case
    {
        const char* name;
        // Taking the tag and keys as arguments lets each kind of damage serve both stores. It
        // returns raw bytes because one case is not text at all.
        std::function<juce::MemoryBlock (const juce::String& tag, const juce::String& keys)> bytes;
    };

    const auto text = [] (const juce::String& t) { return juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8()); };
    const std::vector<Case> cases {
        { "random bytes", [] (const juce::String&, const juce::String&) {
              // The fixed seed gives the same bytes on every run, so a failure can be repeated.
              juce::Random random (25);
              juce::MemoryBlock block (4096);
              random.fillBitsRandomly (block.getData(), block.getSize());
              return block;
          } },
        { "cut short", [&] (const juce::String& tag, const juce::String& keys) {
              return text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<" + tag + keys + " HelpTourD");
          } },
        { "a key named twice", [&] (const juce::String& tag, const juce::String& keys) {
              // XML forbids two attributes of the same name in one element, so the repeated keys
              // make the whole document malformed.
              return text ("<" + tag + keys + keys + "/>\n");
          } },
        { "larger than the reader takes", [&] (const juce::String& tag, const juce::String& keys) {
              // The document is well formed, so its size alone, 300 * 1024 = 307,200 bytes of
              // padding, is the reason for refusal.
              return text ("<" + tag + keys + " Padding=\"" + juce::String::repeatedString ("x", 300 * 1024) + "\"/>\n");
          } },
    };

    for (const bool product : { true, false })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (product ? "product store, " : "maker store, ") + c.name);
            const auto file = product ? productFile() : makerFile();
            const auto kept = file.getSiblingFile (file.getFileName() + ".bad");
            const auto damaged = c.bytes (product ? "Zapling_GLOBAL_SETTINGS" : "VANTREL_GLOBAL_SETTINGS",
                                          product ? productKeys : makerKeys);
            // Frees the first kept name on each pass. Otherwise the file from the previous case
            // would still hold it, and the checks below would look at the wrong bytes.
            kept.deleteFile();
            settingsFolder().createDirectory();
            ASSERT_TRUE (file.replaceWithData (damaged.getData(), damaged.getSize()));

            // Defaults are used; the window's settings save then writes the file anew.
            ::testing::internal::CaptureStderr();
            auto settings = makeSettings();
            // The values hold only defaults here. Saving them rewrites the product store but no
            // maker key, so the maker passes trigger their save through setMakerInt instead.
            const auto values = settings.readProcessorValues (false);
            if (product)
                EXPECT_TRUE (settings.saveProcessorValues (values, false));
            else
                settings.setMakerInt ("VL-AccelerateGUI", 1, true);
            // Ends the capture begun above. The text has to name the kept file's full path, so
            // that the user can find the old settings.
            const auto told = ::testing::internal::GetCapturedStderr();

            EXPECT_EQ (values.windowScale, 1.0);
            juce::MemoryBlock keptBytes;
            EXPECT_TRUE (kept.loadFileAsData (keptBytes)) << "the refused file was not kept";
            EXPECT_TRUE (keptBytes == damaged) << "the kept file differs from the refused one";
            EXPECT_NE (told.find (kept.getFullPathName().toStdString()), std::string::npos) << told;

            auto reader = makeSettings();
            // The default of -1 tells a stored 0 from a missing key, so this proves that the new
            // file was written and can be read.
            if (product)
                EXPECT_EQ (reader.getInt (orbel::GlobalSettings::gainBoostKey, -1), 0);
            else
                EXPECT_EQ (reader.getMakerInt ("VL-AccelerateGUI", 0), 1);
        }
    }

    // A refused file that cannot be set aside (every kept name taken) is never written over.
    const juce::String damaged ("<Zapling_GLOBAL_SETTINGS" + productKeys);
    ASSERT_TRUE (productFile().replaceWithText (damaged));
    ASSERT_TRUE (productFile().getSiblingFile ("Zapling.vls.bad").replaceWithText ("earlier"));
    // Together with "Zapling.vls.bad" this occupies ten names, .bad.2 to .bad.10 being the
    // numbered ones, so no name is left for the refused file.
    for (int number = 2; number <= 10; ++number)
        ASSERT_TRUE (productFile().getSiblingFile ("Zapling.vls.bad." + juce::String (number)).replaceWithText ("earlier"));

    ::testing::internal::CaptureStderr();
    auto settings = makeSettings();
    EXPECT_FALSE (settings.saveProcessorValues (settings.readProcessorValues (false), false));
    // The setter has no result to check, so the comparison of the file text below covers this save
    // as well as the one that returned false.
    settings.setInt (orbel::GlobalSettings::gainBoostKey, 4, true);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ (productFile().loadFileAsString(), damaged);
}

//==============================================================================
TEST_F (GlobalSettingsTest, ProcessorValuesReadFromTheStoresAreKeptInRange)
{
    using Values = orbel::GlobalSettings::ProcessorValues;

    struct Case
    {
        const char* name;
        const char* productAttributes;
        const char* makerAttributes;
        bool standalone;
        Values expected;
    };

    // Starts from the default values and applies only the named changes, so each expectation also
    // states that the other fields stay at their defaults.
    const auto with = [] (auto change)
    {
        Values v;
        change (v);
        return v;
    };

    // The expected ranges are 0.5 to 2.0 for the window scale, 0 to 4 for the gain boost and -0.5
    // to 0.5 for brightness and contrast. "big" reads as 0 and is then raised to 0.5. NaN gives
    // the default instead of a bound, and MIDI channel 17 is not clamped but means every channel.
    const std::vector<Case> cases {
        { "empty stores give the defaults", "", "", false, Values() },
        { "in range values are taken",
          R"(WindowSize="1.25" GainBoost="3" UpdateCustomWaves="0" HelpTourDone="1" Brightness="0.25" Contrast="-0.1")",
          R"(VL-LHMouse="1")", false,
          with ([] (Values& v) { v.windowScale = 1.25; v.gainBoost = 3; v.updateCustomWaves = false;
                                 v.helpTourDone = true; v.brightness = 0.25f; v.contrast = -0.1f; v.leftHandedMouse = true; }) },
        { "values above their ranges", R"(WindowSize="3.5" GainBoost="7" Brightness="0.9" Contrast="12")", "", false,
          with ([] (Values& v) { v.windowScale = 2.0; v.gainBoost = 4; v.brightness = 0.5f; v.contrast = 0.5f; }) },
        { "values below their ranges", R"(WindowSize="0.1" GainBoost="-2" Brightness="-0.9" Contrast="-3")", "", false,
          with ([] (Values& v) { v.windowScale = 0.5; v.gainBoost = 0; v.brightness = -0.5f; v.contrast = -0.5f; }) },
        { "not a number falls back to the default", R"(WindowSize="nan" Brightness="NaN" Contrast="nan")", "", false, Values() },
        { "infinity is clamped", R"(WindowSize="inf" Brightness="-inf")", "", false,
          with ([] (Values& v) { v.windowScale = 2.0; v.brightness = -0.5f; }) },
        { "text reads as zero", R"(WindowSize="big" GainBoost="lots")", "", false,
          with ([] (Values& v) { v.windowScale = 0.5; }) },
        { "MIDI channel ignored outside a standalone build", R"(MIDIchannel="5")", "", false, Values() },
        { "MIDI channel in a standalone build", R"(MIDIchannel="5")", "", true,
          with ([] (Values& v) { v.midiChannel = 5; }) },
        { "MIDI channel out of range means every channel", R"(MIDIchannel="17")", "", true, Values() },
        { "MIDI channel 0 means every channel", R"(MIDIchannel="0")", "", true, Values() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both stores are rewritten even when a case has no attributes, so values from the
        // previous case cannot leak into this one.
        writeProductFile (juce::String ("<Zapling_GLOBAL_SETTINGS ") + c.productAttributes + "/>");
        writeMakerFile (juce::String ("<VANTREL_GLOBAL_SETTINGS ") + c.makerAttributes + "/>");

        const auto v = makeSettings().readProcessorValues (c.standalone);

        EXPECT_EQ (v.leftHandedMouse, c.expected.leftHandedMouse);
        EXPECT_EQ (v.windowScale, c.expected.windowScale);
        EXPECT_EQ (v.gainBoost, c.expected.gainBoost);
        EXPECT_EQ (v.updateCustomWaves, c.expected.updateCustomWaves);
        EXPECT_EQ (v.midiChannel, c.expected.midiChannel);
        EXPECT_EQ (v.helpTourDone, c.expected.helpTourDone);
        EXPECT_EQ (v.brightness, c.expected.brightness);
        EXPECT_EQ (v.contrast, c.expected.contrast);
    }
}

TEST_F (GlobalSettingsTest, SavingProcessorValuesWritesTheProductKeysOnceAndKeepsOtherOwnersKeys)
{
    auto settings = makeSettings();
    // Loads the store before another object changes the file, so this copy is out of date when the
    // save comes.
    settings.loadProductSettings (true);

    // Written by another owner after ours loaded the store
    makeSettings().setString ("CustomSamplesPath", "/elsewhere", true);

    orbel::GlobalSettings::ProcessorValues values;
    // Lies above the range on purpose, to show that saving clamps too.
    values.windowScale = 5.0;
    values.gainBoost = 2;
    values.updateCustomWaves = false;
    values.midiChannel = 9;
    values.helpTourDone = true;
    values.brightness = 0.3f;   // menu items are ticked by exact equality after a reload
    values.contrast = -0.15f;
    values.leftHandedMouse = true; // a maker setting: not written here

    // Unlike a plain setter, whose save writes its own copy over the file, this save has to pick
    // up CustomSamplesPath from disk.
    ASSERT_TRUE (settings.saveProcessorValues (values, false));

    auto reader = makeSettings();
    EXPECT_EQ (reader.getString ("CustomSamplesPath"), "/elsewhere");
    // Reads the raw key instead of the processor values, which are clamped on reading: the file
    // itself has to hold 2.0.
    EXPECT_EQ (reader.getDouble ("WindowSize", 0.0), 2.0);
    // The channel 9 is left out because the save was not for a standalone build; the later save
    // with true does write it.
    EXPECT_FALSE (reader.loadProductSettings (true)->hasAttribute ("MIDIchannel"));

    const auto back = makeSettings().readProcessorValues (false);
    EXPECT_EQ (back.windowScale, 2.0);
    EXPECT_EQ (back.gainBoost, 2);
    EXPECT_FALSE (back.updateCustomWaves);
    EXPECT_TRUE (back.helpTourDone);
    // The float must survive the trip through text exactly, so a rounded form that reads back as a
    // neighbouring value would fail.
    EXPECT_EQ (back.brightness, 0.3f);
    EXPECT_EQ (back.contrast, -0.15f);
    EXPECT_FALSE (back.leftHandedMouse);

    ASSERT_TRUE (settings.saveProcessorValues (values, true));
    EXPECT_EQ (makeSettings().readProcessorValues (true).midiChannel, 9);
}

TEST_F (GlobalSettingsTest, CustomSamplesPathIsCutAtTheFirstSeparatorAndSavedBack)
{
    const auto custom = sandbox.root.getChildFile ("my-samples");
    // The stored value is a list joined by "||". Only the part before the first separator, the
    // my-samples path, is expected to remain.
    writeProductFile ("<Zapling_GLOBAL_SETTINGS CustomSamplesPath=\"" + custom.getFullPathName() + "||/old||/older\"/>");

    auto settings = makeSettings();
    EXPECT_EQ (settings.getCustomSamplesPath(), custom.getFullPathName());
    // A new object reads the raw key, so this shows that the getter above saved the shortened path
    // to the file.
    EXPECT_EQ (makeSettings().getString ("CustomSamplesPath"), custom.getFullPathName());

    EXPECT_EQ (settings.getSamplesFolder(), custom);
    EXPECT_FALSE (custom.exists()) << "a custom samples folder is never created";

    writeProductFile (R"(<Zapling_GLOBAL_SETTINGS CustomSamplesPath="relative/samples"/>)");
    // The same object sees the file rewritten behind it, so the path is read again on each call. A
    // relative path is ignored in favour of the default folder.
    EXPECT_EQ (settings.getSamplesFolder(), settings.getDefaultSamplesFolder());

    writeProductFile (R"(<Zapling_GLOBAL_SETTINGS/>)");
    // With no custom path the default folder is returned and also created, in contrast to the
    // custom folder above, which stays missing.
    const auto samples = settings.getSamplesFolder();
    EXPECT_EQ (samples, settings.getDefaultSamplesFolder());
    EXPECT_TRUE (samples.isDirectory());
}

} // namespace
