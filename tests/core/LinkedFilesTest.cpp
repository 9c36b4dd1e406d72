// Every file the product writes, kept as a link to a file elsewhere (dotfiles in a repository) or
// made read-only: a save writes through the link and keeps the target's permission bits; a save
// over a read-only file fails, says so, and leaves the file as it was.

#include "tests/core/StateTestFixture.h"

#include "core/FileReplacer.h"
#include "core/MidiLearnMap.h"
#include "core/PluginNotifications.h"
#include "core/PresetFiles.h"
#include "tests/core/LocalNewsServer.h"
#include "tests/core/ScopedPermissionChecks.h"

#include <functional>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

using namespace zapling::test;

namespace
{
const int kFeedWaitMs = zapling::test::guardMs (std::chrono::seconds (15)); // far above any download from the local server

juce::String linkText (const juce::File& link)
{
    char text[4096];
    const auto length = ::readlink (link.getFullPathName().toRawUTF8(), text, sizeof (text) - 1);
    return length > 0 ? juce::String::fromUTF8 (text, (int) length) : juce::String();
}

mode_t permissionBits (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** Hidden temporary files left in a folder. */
int hiddenFilesIn (const juce::File& folder)
{
    int count = 0;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, ".*", juce::File::FollowSymlinks::no))
        count += f.isHidden() ? 1 : 0;
    return count;
}

/** One kind of file the product writes, inside a sandbox of its own. */
struct WrittenFile
{
    const char* kind;
    std::function<juce::File()> path;
    /** Saves contents that carry the marker the way the product does; true when the product
        reports the save done. */
    std::function<bool (int marker)> save;
    /** The file holds what the save with this marker wrote. */
    std::function<bool (const juce::File&, int marker)> holds;
};

bool textHas (const juce::File& file, const juce::String& part) { return file.loadFileAsString().contains (part); }

/** The same table for every kind: written once at its place, moved away and linked, written
    through the link, then made read-only. */
void checkLinksAndReadOnlyTargets (WrittenFile& written, const juce::File& scratch)
{
    SCOPED_TRACE (written.kind);
    const auto file = written.path();
    ASSERT_TRUE (written.save (11));
    ASSERT_TRUE (file.existsAsFile());

    // The user moves the file into a repository of dotfiles and links it back, relative and
    // through a second link in a chain; the file is private.
    const auto dotfiles = scratch.getChildFile ("dotfiles");
    ASSERT_TRUE (dotfiles.createDirectory());
    const auto target = dotfiles.getChildFile (file.getFileName());
    ASSERT_TRUE (file.moveFileTo (target));
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0600), 0);
    const auto hop = scratch.getChildFile ("hop");
    ASSERT_EQ (::symlink (("dotfiles/" + file.getFileName()).toRawUTF8(), hop.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (hop.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
    const auto linkBefore = linkText (file);

    EXPECT_TRUE (written.save (22));
    EXPECT_TRUE (file.isSymbolicLink()) << "the link was replaced";
    EXPECT_EQ (linkText (file), linkBefore);
    EXPECT_TRUE (hop.isSymbolicLink());
    EXPECT_TRUE (written.holds (target, 22)) << "the link's target keeps its old contents";
    EXPECT_FALSE (written.holds (target, 11));
    EXPECT_EQ (permissionBits (target), (mode_t) 0600);
    EXPECT_EQ (hiddenFilesIn (dotfiles), 0);
    EXPECT_EQ (hiddenFilesIn (file.getParentDirectory()), 0);

    // A read-only target, through the link and in place of the link: the save fails, is
    // reported, and the file keeps its bytes and bits. Root (CI) is held to the bits as well.
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0444), 0);
    const auto readOnlyBytes = bytesOf (target);
    for (const bool throughLink : { true, false })
    {
        SCOPED_TRACE (throughLink ? "read-only target of a link" : "read-only file");
        if (! throughLink)
        {
            ASSERT_TRUE (file.deleteFile());
            ASSERT_TRUE (target.moveFileTo (file));
        }
        const auto readOnly = throughLink ? target : file;
        {
            ScopedPermissionChecks permissionChecks;
            EXPECT_FALSE (written.save (33));
        }
        EXPECT_EQ (bytesOf (readOnly), readOnlyBytes);
        EXPECT_EQ (permissionBits (readOnly), (mode_t) 0444);
        EXPECT_EQ (hiddenFilesIn (readOnly.getParentDirectory()), 0);
    }
}

struct LinkedFilesTest : StateFixture
{
    // No proxy may stand between the news feed and the local server.
    zapling::test::NoProxies direct;
};
} // namespace

//==============================================================================================
TEST_F (LinkedFilesTest, EveryFileTheProductWritesIsWrittenThroughLinksAndNeverOverAReadOnlyFile)
{
    const auto settings = [] { return orbel::GlobalSettings ("Zapling", "Vantrel"); };
    const auto marked = [] (int marker) { return "LinkCheck=\"" + juce::String (marker) + "\""; };

    std::vector<WrittenFile> kinds {
        { "product settings", [&] { return settings().getProductSettingsFile(); },
          [&] (int m) { auto s = settings(); s.setInt ("LinkCheck", m, false); return s.saveProductSettings(); },
          [&] (const juce::File& f, int m) { return textHas (f, marked (m)); } },
        { "maker settings", [&] { return settings().getMakerSettingsFile(); },
          [&] (int m) { auto s = settings(); s.setMakerInt ("LinkCheck", m, false); return s.saveMakerSettings(); },
          [&] (const juce::File& f, int m) { return textHas (f, marked (m)); } },
    };

    // Presets: the bytes a save of the same state gives in a plain file.
    std::map<int, juce::MemoryBlock> presetBytes;
    std::unique_ptr<ZaplingAudioProcessor> processor;
    kinds.push_back ({ "preset", [&] { return settings().getPresetsFolder().getChildFile ("Linked.vlp"); },
                       [&] (int m) {
                           processor->parameters[(size_t) Parameter::OscVol]->setValueNotifyingHost ((float) m / 100.0f);
                           const auto plain = settings().getPresetsFolder().getChildFile ("plain/reference.vlp");
                           EXPECT_EQ (processor->savePresetFile (plain.getFullPathName()), juce::String());
                           presetBytes[m] = bytesOf (plain);
                           return processor->savePresetFile (settings().getPresetsFolder().getChildFile ("Linked.vlp").getFullPathName()).isEmpty();
                       },
                       [&] (const juce::File& f, int m) { return bytesOf (f) == presetBytes[m]; } });

    // MIDI learn: parameter 0 bound to the marker as its controller.
    kinds.push_back ({ "MIDI learn", [&] { return settings().getMidiLearnFile(); },
                       [&] (int m) {
                           processor->midiLearnMap.setBinding (0, m);
                           return processor->midiLearnMap.saveMidiLearnFile();
                       },
                       [&] (const juce::File& f, int m) { return textHas (f, "=\"" + juce::String (m) + "\""); } });

    // The news cache: a download from a local server whose answer carries the marker.
    std::unique_ptr<LocalNewsServer> server;
    kinds.push_back ({ "news cache", [&] { return settings().getNewsFile(); },
                       [&] (int m) {
                           server->respond (200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VantrelNews version=\"1.0\" id=\"marker-"
                                                     + std::to_string (m) + "\"/>\n");
                           orbel::PluginNotifications feed ("Zapling");
                           feed.refreshNotifications();
                           EXPECT_TRUE (feed.waitForThreadToExit (kFeedWaitMs));
                           return feed.getLastError().isEmpty();
                       },
                       [&] (const juce::File& f, int m) { return textHas (f, "id=\"marker-" + juce::String (m) + "\""); } });

    for (auto& kind : kinds)
    {
        UserFolderSandbox sandbox;
        auto s = settings();
        s.setMakerInt (orbel::GlobalSettings::notificationsKey, 0, true);
        const juce::String name (kind.kind);
        if (name == "preset" || name == "MIDI learn")
            processor = makeProcessor(); // with the news off: it would start a download of its own
        if (name == "news cache")
        {
            server = std::make_unique<LocalNewsServer>();
            s.setMakerString (orbel::PluginNotifications::newsServerKey, server->baseAddress(), false);
            s.setMakerString (orbel::PluginNotifications::webSiteKey, "https://site.test/", false);
            s.setMakerInt (orbel::PluginNotifications::newsSwitchKey, 1, true);
        }
        kind.path().getParentDirectory().createDirectory();
        checkLinksAndReadOnlyTargets (kind, sandbox.root);
        processor.reset();
        server.reset();
    }
}

//==============================================================================================
TEST (FileReplacer, LinksThatLeadNowhereLoopOrNameAFolderAreNeverReplacedByAPlainFile)
{
    UserFolderSandbox sandbox;
    const auto folder = sandbox.root.getChildFile ("files");
    ASSERT_TRUE (folder.createDirectory());
    const auto link = [&] (const char* name, const juce::String& to)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_EQ (::symlink (to.toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
        return file;
    };
    const auto write = [] (const juce::File& file)
    {
        return orbel::FileReplacer::replaceContents (file, [] (juce::OutputStream& out) { return out.writeText ("new", false, false, nullptr); });
    };

    // A dangling link into an existing folder creates the file it names, as the shell does.
    const auto dangling = link ("dangling", "../named-later.txt");
    EXPECT_TRUE (write (dangling));
    EXPECT_TRUE (dangling.isSymbolicLink());
    EXPECT_EQ (sandbox.root.getChildFile ("named-later.txt").loadFileAsString(), "new");

    // ...but no folder is made through a link.
    const auto intoNothing = link ("into-nothing", sandbox.root.getChildFile ("missing/file.txt").getFullPathName());
    EXPECT_FALSE (write (intoNothing));
    EXPECT_TRUE (intoNothing.isSymbolicLink());
    EXPECT_FALSE (sandbox.root.getChildFile ("missing").exists());

    // A loop, and a chain longer than the limit, are refused.
    const auto loopA = link ("loop-a", "loop-b");
    const auto loopB = link ("loop-b", "loop-a");
    EXPECT_FALSE (write (loopA));
    EXPECT_TRUE (loopA.isSymbolicLink() && loopB.isSymbolicLink());
    folder.getChildFile ("end.txt").replaceWithText ("old");
    juce::String previous = "end.txt";
    for (int i = 0; i <= orbel::FileReplacer::kMaxLinkDepth; ++i)
        previous = link (("chain-" + juce::String (i)).toRawUTF8(), previous).getFileName();
    EXPECT_FALSE (write (folder.getChildFile (previous)));
    EXPECT_TRUE (write (folder.getChildFile ("chain-" + juce::String (orbel::FileReplacer::kMaxLinkDepth - 1))));
    EXPECT_EQ (folder.getChildFile ("end.txt").loadFileAsString(), "new");

    // A link to a folder leaves both alone.
    const auto toFolder = link ("to-folder", sandbox.root.getFullPathName());
    EXPECT_FALSE (write (toFolder));
    EXPECT_TRUE (toFolder.isSymbolicLink());

    // A ".." after a linked folder means that folder's real parent.
    const auto deep = sandbox.root.getChildFile ("a/b");
    ASSERT_TRUE (deep.createDirectory());
    ASSERT_EQ (::symlink (deep.getFullPathName().toRawUTF8(), folder.getChildFile ("to-b").getFullPathName().toRawUTF8()), 0);
    const auto viaLinkedFolder = link ("via-linked-folder", "to-b/../up.txt");
    EXPECT_TRUE (write (viaLinkedFolder));
    EXPECT_EQ (sandbox.root.getChildFile ("a/up.txt").loadFileAsString(), "new");
    EXPECT_FALSE (folder.getChildFile ("up.txt").exists());

    const auto all = folder.findChildFiles (juce::File::findFiles, false, ".*", juce::File::FollowSymlinks::no);
    for (const auto& f : all)
        EXPECT_FALSE (f.isHidden()) << f.getFullPathName() << " left behind";
}
