#include "tests/kit/KitTestSupport.h"

#include "core/GlobalSettings.h"
#include "core/OrbelParameter.h"
#include "core/ZaplingAudioProcessor.h"
#include "kit/OrbelStandalonePluginHolder.h"
#include "kit/StandaloneSettingsFile.h"
#include "core/SaveFailures.h"
#include "tests/MessagePump.h"
#include "tests/Watchdog.h"
#include "tests/core/ScopedTmpfs.h"
#include "tests/core/UserFolderSandbox.h"

#include "TestEnvironment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

using Holder = orbel::OrbelStandalonePluginHolder;
using Parameter = ZaplingAudioProcessor::OrbelParameter;

namespace
{
// Cutoff values that tell the sessions apart (none of them the default).
constexpr float kSavedCutoff = 0.125f;
constexpr float kSessionCutoff = 0.75f;

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** The processor state a settings file holds, or nullptr. */
std::unique_ptr<juce::XmlElement> savedState (const juce::File& file)
{
    if (! file.existsAsFile())
        return nullptr;

    juce::MemoryBlock data;
    if (! data.fromBase64Encoding (orbel::StandaloneSettingsFile (file).getText ("filterState")))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
}

/** The Cutoff a settings file holds; -1 when it holds none. */
float savedCutoff (const juce::File& file)
{
    const auto state = savedState (file);
    return state != nullptr ? (float) state->getDoubleAttribute ("Cutoff", -1.0) : -1.0f;
}

/** Runs every message, timer and wake-up that is due now; returns when none is. */
void dispatchWhatIsDue()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

/** Hidden files in a folder: the writer's temporary files. */
int hiddenFilesIn (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, false, ".*", juce::File::FollowSymlinks::no).size();
}

/** What a window is told of failed saves. */
struct HeardFailures : orbel::SaveFailures::Listener
{
    HeardFailures() { orbel::SaveFailures::addListener (this); }
    ~HeardFailures() override { orbel::SaveFailures::removeListener (this); }
    void saveFailed (const juce::File& file, const juce::String& reason) override { heard.add ("failed " + file.getFileName() + ": " + reason); }
    void saveRecovered (const juce::File& file) override { heard.add ("recovered " + file.getFileName()); }
    juce::StringArray heard;
};

/** The standalone program's holder on its settings file in a private data folder, whose ALSA
    configuration makes the null device the default one. No display is needed. */
class StandaloneSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (sandbox.home.getChildFile (".asoundrc").replaceWithText ("pcm.!default {\n    type null\n}\n"));
        orbel::GlobalSettings ("Zapling", "Vantrel").setMakerInt (orbel::GlobalSettings::notificationsKey, 0, true);
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        defaultCutoff = cutoffOf (*std::make_unique<Holder> (juce::File()));
        ASSERT_NE (defaultCutoff, kSavedCutoff);
        ASSERT_NE (defaultCutoff, kSessionCutoff);
    }

    juce::File settingsFile() const { return sandbox.dataFolder().getChildFile ("Settings/ZaplingStandalone.xml"); }
    juce::File keptFile() const { return settingsFile().getSiblingFile ("ZaplingStandalone.xml.bad"); }

    static juce::AudioProcessorParameter& cutoff (Holder& holder)
    {
        return *dynamic_cast<ZaplingAudioProcessor&> (*holder.getProcessor()).parameters[(size_t) Parameter::Cutoff];
    }

    static float cutoffOf (Holder& holder) { return cutoff (holder).getValue(); }

    /** One run of the program on `file`: the Cutoff it started with; it leaves with `setTo`. */
    static float runWith (const juce::File& file, float setTo)
    {
        // A read that waits (a FIFO) fails the test instead of hanging it.
        const zapling::test::Watchdog watchdog (60 * zapling::test::kSlowdown);
        Holder holder (file);
        const auto started = cutoffOf (holder);
        cutoff (holder).setValueNotifyingHost (setTo);
        return started;
    }

    /** A settings file as the program writes it, holding kSavedCutoff. */
    juce::MemoryBlock savedFile()
    {
        const auto file = sandbox.root.getChildFile ("reference.xml");
        runWith (file, kSavedCutoff);
        auto bytes = bytesOf (file);
        file.deleteFile();
        return bytes;
    }

    UserFolderSandbox sandbox;
    float defaultCutoff = 0.0f;
};
} // namespace

//==============================================================================
TEST_F (StandaloneSettings, AFileThatCannotBeReadStartsWithDefaultsAndIsKeptBesideTheNewOne)
{
    const auto saved = savedFile();
    ASSERT_GT (saved.getSize(), 100u);

    struct Case
    {
        const char* name;
        std::function<juce::MemoryBlock()> bytes;
    };

    const std::vector<Case> cases {
        { "random bytes", [] {
              juce::Random random (25);
              juce::MemoryBlock block (8192);
              random.fillBitsRandomly (block.getData(), block.getSize());
              return block;
          } },
        { "a good file cut short", [&] { return juce::MemoryBlock (saved.getData(), saved.getSize() / 2); } },
        { "another document", [&] { return bytesOf ("<?xml version=\"1.0\"?>\n<OTHER filterState=\"x\"/>\n"); } },
        // A good file with a key the program does not know, made larger than any it writes.
        { "larger than the limit", [&] {
              const auto text = saved.toString().replace ("</PROPERTIES>",
                  "<VALUE name=\"padding\" val=\"" + juce::String::repeatedString ("x", 1024 * 1024) + "\"/>\n</PROPERTIES>");
              EXPECT_NE (text, saved.toString());
              return bytesOf (text);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        keptFile().deleteFile();
        const auto damaged = c.bytes();
        ASSERT_TRUE (settingsFile().replaceWithData (damaged.getData(), damaged.getSize()));

        ::testing::internal::CaptureStderr();
        EXPECT_EQ (runWith (settingsFile(), kSessionCutoff), defaultCutoff);
        const auto told = ::testing::internal::GetCapturedStderr();

        // The refused file is kept as it was, stderr says where, and the session is saved.
        EXPECT_TRUE (bytesOf (keptFile()) == damaged) << "the refused file was not kept as it was";
        EXPECT_NE (told.find (keptFile().getFullPathName().toStdString()), std::string::npos) << told;
        EXPECT_EQ (runWith (settingsFile(), kSessionCutoff), kSessionCutoff);
    }
}

TEST_F (StandaloneSettings, AFifoAtTheSettingsPathNeitherHoldsTheProgramNorIsReplaced)
{
    ASSERT_EQ (::mkfifo (settingsFile().getFullPathName().toRawUTF8(), 0600), 0);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ (runWith (settingsFile(), kSessionCutoff), defaultCutoff);
    const auto told = ::testing::internal::GetCapturedStderr();

    struct stat info {};
    ASSERT_EQ (::lstat (settingsFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    EXPECT_NE (told.find (settingsFile().getFullPathName().toStdString()), std::string::npos) << told;
}

TEST_F (StandaloneSettings, ALinkToTheUsersOwnFileIsReadAndWrittenThrough)
{
    const auto saved = savedFile();
    const auto own = sandbox.root.getChildFile ("mine/standalone.xml");
    ASSERT_TRUE (own.getParentDirectory().createDirectory());
    ASSERT_TRUE (own.replaceWithData (saved.getData(), saved.getSize()));
    ASSERT_EQ (::symlink (own.getFullPathName().toRawUTF8(), settingsFile().getFullPathName().toRawUTF8()), 0);

    EXPECT_EQ (runWith (settingsFile(), kSessionCutoff), kSavedCutoff);

    // The link stays a link; the file it names holds the session.
    EXPECT_TRUE (settingsFile().isSymbolicLink());
    EXPECT_EQ (runWith (own, kSessionCutoff), kSessionCutoff);
    EXPECT_FALSE (keptFile().exists());
}

TEST_F (StandaloneSettings, FilesInTheFrameworksPropertiesFormatReadAsTheyAre)
{
    // A file as earlier versions wrote it, through the framework's properties file: the device
    // set-up as an element, the state as Base64 text.
    std::unique_ptr<juce::XmlElement> setup;
    juce::String state;
    {
        Holder holder (juce::File {});
        cutoff (holder).setValueNotifyingHost (kSavedCutoff);
        auto devices = holder.deviceManager.getAudioDeviceSetup();
        devices.bufferSize = 256;
        ASSERT_EQ (holder.deviceManager.setAudioDeviceSetup (devices, true), juce::String());
        setup = holder.deviceManager.createStateXml();
        ASSERT_NE (setup, nullptr);
        juce::MemoryBlock data;
        holder.getProcessor()->getStateInformation (data);
        state = data.toBase64Encoding();
    }

    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile earlier (settingsFile(), options);
        earlier.setValue ("audioSetup", setup.get());
        earlier.setValue ("filterState", state);
        earlier.setValue ("shouldMuteInput", true);
        ASSERT_TRUE (earlier.save());
    }

    {
        Holder holder (settingsFile());
        EXPECT_EQ (cutoffOf (holder), kSavedCutoff);
        auto* device = holder.deviceManager.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);
    }

    // What the program writes reads back in the framework's properties file, keys it does not
    // know included.
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile later (settingsFile(), options);
    EXPECT_EQ (later.getValue ("filterState"), state);
    EXPECT_TRUE (later.getBoolValue ("shouldMuteInput"));
    const auto laterSetup = later.getXmlValue ("audioSetup");
    ASSERT_NE (laterSetup, nullptr);
    EXPECT_EQ (laterSetup->getIntAttribute ("audioDeviceBufferSize"), 256);
    EXPECT_FALSE (keptFile().exists());
}

TEST_F (StandaloneSettings, ValuesWithCharactersXmlCannotHoldDoNotCostTheOthersTheirPlace)
{
    const juce::String odd = juce::String ("USB") + juce::String::charToString (1) + juce::String::charToString (0xffff) + "Audio";
    juce::XmlElement device ("DEVICESETUP");
    device.setAttribute ("audioOutputDeviceName", odd);
    {
        orbel::StandaloneSettingsFile written (settingsFile());
        written.setXml ("audioSetup", device);
        written.setText ("filterState", "kept");
        ASSERT_TRUE (written.save());
    }

    orbel::StandaloneSettingsFile read (settingsFile());
    EXPECT_EQ (read.getText ("filterState"), "kept");
    ASSERT_NE (read.getXml ("audioSetup"), nullptr);
    EXPECT_EQ (read.getXml ("audioSetup")->getStringAttribute ("audioOutputDeviceName"),
               juce::String ("USB") + juce::String::charToString (0xfffd) + juce::String::charToString (0xfffd) + "Audio");
    EXPECT_FALSE (keptFile().exists());
}

//==============================================================================
TEST_F (StandaloneSettings, ASessionChangeIsSavedAShortWhileLaterWhileTheProgramRuns)
{
    const zapling::test::Watchdog watchdog (120 * zapling::test::kSlowdown);
    Holder holder (settingsFile());

    // Starting changes nothing of the user's: nothing waits to be saved, nothing is written.
    dispatchWhatIsDue();
    EXPECT_TRUE (holder.getSessionSave().isIdle());
    EXPECT_FALSE (settingsFile().exists());

    // A knob on the message thread.
    cutoff (holder).setValueNotifyingHost (kSavedCutoff);
    ASSERT_TRUE (zapling::test::pumpUntil ([&] { return savedCutoff (settingsFile()) == kSavedCutoff; }))
        << "the change was not saved while the program ran";
    EXPECT_TRUE (holder.getSessionSave().isIdle());

    // A MIDI controller moves it on the audio thread.
    std::thread ([&] { cutoff (holder).setValueNotifyingHost (kSessionCutoff); }).join();
    ASSERT_TRUE (zapling::test::pumpUntil ([&] { return savedCutoff (settingsFile()) == kSessionCutoff; }));

    // An edit of the window that is no parameter (the sequencer, say) tells the processor's
    // listeners so.
    auto& processor = dynamic_cast<ZaplingAudioProcessor&> (*holder.getProcessor());
    processor.arpSteps = 3;
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
    ASSERT_TRUE (zapling::test::pumpUntil ([&] {
        const auto state = savedState (settingsFile());
        return state != nullptr && state->getIntAttribute ("ArpSteps") == 3;
    }));

    // A device set-up chosen in the dialog.
    auto devices = holder.deviceManager.getAudioDeviceSetup();
    devices.bufferSize = 256;
    ASSERT_EQ (holder.deviceManager.setAudioDeviceSetup (devices, true), juce::String());
    ASSERT_TRUE (zapling::test::pumpUntil ([&] {
        const orbel::StandaloneSettingsFile read (settingsFile());
        const auto* setup = read.getXml ("audioSetup");
        return setup != nullptr && setup->getIntAttribute ("audioDeviceBufferSize") == 256;
    }));

    dispatchWhatIsDue();
    EXPECT_TRUE (holder.getSessionSave().isIdle());
}

TEST_F (StandaloneSettings, OnAFullDiskTheSavedSessionStaysByteForByteAndTheWindowIsTold)
{
    if (! zapling::test::ScopedTmpfs::isRoot())
        GTEST_SKIP() << "mounting a small disk needs root (CI runs as root)";

    zapling::test::ScopedTmpfs disk (sandbox.root.getChildFile ("small-disk"), 64 * 1024);
    ASSERT_TRUE (disk.mounted());
    const auto file = sandbox.root.getChildFile ("small-disk/ZaplingStandalone.xml");

    const zapling::test::Watchdog watchdog (120 * zapling::test::kSlowdown);
    HeardFailures window;
    {
        Holder holder (file);
        cutoff (holder).setValueNotifyingHost (kSavedCutoff);
        ASSERT_TRUE (zapling::test::pumpUntil ([&] { return savedCutoff (file) == kSavedCutoff; }));
        const auto saved = bytesOf (file);

        // The disk fills up; the next change cannot be saved.
        ASSERT_TRUE (disk.fillLeaving (4096));
        cutoff (holder).setValueNotifyingHost (kSessionCutoff);
        ASSERT_TRUE (zapling::test::pumpUntil ([&] { return ! window.heard.isEmpty(); }));
        EXPECT_EQ (window.heard, juce::StringArray ("failed ZaplingStandalone.xml: No space left on device"));
        EXPECT_TRUE (bytesOf (file) == saved) << "the saved session was not kept byte for byte";
        EXPECT_EQ (hiddenFilesIn (file.getParentDirectory()), 0);

        // Failing again is not told again.
        cutoff (holder).setValueNotifyingHost (kSavedCutoff);
        ASSERT_TRUE (zapling::test::pumpUntil ([&] { return holder.getSessionSave().isIdle(); }));
        EXPECT_EQ (window.heard.size(), 1);

        // Room again: the next save works and says so.
        disk.emptyFiller();
        cutoff (holder).setValueNotifyingHost (kSessionCutoff);
        ASSERT_TRUE (zapling::test::pumpUntil ([&] { return savedCutoff (file) == kSessionCutoff; }));
        EXPECT_EQ (window.heard[1], "recovered ZaplingStandalone.xml");
    }
}

TEST_F (StandaloneSettings, WhatTheProgramWritesItReadsBackWithManyElementsAndPartsOfANewerVersion)
{
    // A file of a newer version: keys this one does not know (more elements than the plug-in's
    // documents have) and, in the device set-up, an attribute and a child element it does not
    // know, besides what it does.
    juce::XmlElement newer (orbel::StandaloneSettingsFile::kRootTag);
    for (int i = 0; i < 400; ++i)
    {
        auto* value = newer.createNewChildElement (orbel::StandaloneSettingsFile::kValueTag);
        value->setAttribute ("name", "newerKey" + juce::String (i));
        value->setAttribute ("val", i);
    }
    {
        // The set-up as the framework writes it, with a buffer size of 256.
        Holder earlier (juce::File {});
        auto devices = earlier.deviceManager.getAudioDeviceSetup();
        devices.bufferSize = 256;
        ASSERT_EQ (earlier.deviceManager.setAudioDeviceSetup (devices, true), juce::String());
        auto setup = earlier.deviceManager.createStateXml();
        ASSERT_NE (setup, nullptr);
        setup->setAttribute ("latencyCompensation", "7");
        setup->createNewChildElement ("OSCINPUT")->setAttribute ("port", 9000);

        auto* value = newer.createNewChildElement (orbel::StandaloneSettingsFile::kValueTag);
        value->setAttribute ("name", "audioSetup");
        value->addChildElement (setup.release());
    }
    ASSERT_TRUE (newer.writeTo (settingsFile()));

    {
        Holder holder (settingsFile());
        auto* device = holder.deviceManager.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256) << "the file was not read";

        // The user chooses another buffer size: the framework writes its set-up anew.
        auto devices = holder.deviceManager.getAudioDeviceSetup();
        devices.bufferSize = 128;
        ASSERT_EQ (holder.deviceManager.setAudioDeviceSetup (devices, true), juce::String());
        cutoff (holder).setValueNotifyingHost (kSessionCutoff);
        ASSERT_TRUE (holder.saveSettings().wasOk());
    }

    EXPECT_FALSE (keptFile().exists()) << "the file was refused";
    const auto written = juce::parseXML (settingsFile());
    ASSERT_NE (written, nullptr);

    // Every key kept, the unknown parts of the set-up kept beside the new choice.
    orbel::StandaloneSettingsFile read (settingsFile());
    EXPECT_EQ (read.getText ("newerKey399"), "399");
    const auto* setup = read.getXml ("audioSetup");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getIntAttribute ("audioDeviceBufferSize"), 128);
    EXPECT_EQ (setup->getStringAttribute ("latencyCompensation"), "7");
    ASSERT_NE (setup->getChildByName ("OSCINPUT"), nullptr);
    EXPECT_EQ (setup->getChildByName ("OSCINPUT")->getIntAttribute ("port"), 9000);

    // And what the reader gives back is what was written.
    const auto reread = DocumentReader::readFile (settingsFile(), DocumentReader::AttributeOrder::asWritten,
                                                         orbel::StandaloneSettingsFile::kLimits);
    ASSERT_NE (reread.document, nullptr) << DocumentReader::describe (reread.outcome);
    EXPECT_TRUE (reread.document->isEquivalentTo (written.get(), false));
    EXPECT_EQ (runWith (settingsFile(), kSavedCutoff), kSessionCutoff);
}

TEST_F (StandaloneSettings, KeysThatWouldGrowTheFilePastWhatItReadsAreDroppedNotTheSession)
{
    // A file near the size the program reads, grown by a key of a newer version.
    const auto saved = savedFile();
    const auto padding = juce::String::repeatedString ("x", (int) orbel::StandaloneSettingsFile::kLimits.maxBytes
                                                                 - (int) saved.getSize() - 200);
    const auto text = saved.toString().replace ("</PROPERTIES>", "<VALUE name=\"newerKey\" val=\"" + padding + "\"/>\n</PROPERTIES>");
    ASSERT_LT ((size_t) text.getNumBytesAsUTF8(), orbel::StandaloneSettingsFile::kLimits.maxBytes);
    ASSERT_TRUE (settingsFile().replaceWithText (text));

    {
        Holder holder (settingsFile());
        EXPECT_EQ (cutoffOf (holder), kSavedCutoff) << "the file near the limit was not read";
        ASSERT_FALSE (keptFile().exists());

        // The session grows: a longer preset path.
        auto& processor = dynamic_cast<ZaplingAudioProcessor&> (*holder.getProcessor());
        processor.presetPath = "/" + juce::String::repeatedString ("long-folder-name/", 200) + "p.vlp";
        cutoff (holder).setValueNotifyingHost (kSessionCutoff);
        EXPECT_TRUE (holder.saveSettings().wasOk());
    }

    // What was written is read at the next start, with the session; the key that did not fit
    // is gone.
    EXPECT_LE ((size_t) settingsFile().getSize(), orbel::StandaloneSettingsFile::kLimits.maxBytes);
    EXPECT_EQ (orbel::StandaloneSettingsFile (settingsFile()).getText ("newerKey"), juce::String());
    EXPECT_EQ (runWith (settingsFile(), kSavedCutoff), kSessionCutoff);
    EXPECT_FALSE (keptFile().exists()) << "the file was refused at the next start";
}
