/*
 * Moves files from a sandboxed user folder into the home trash and checks both sides: the source
 * is gone, and the trash holds the contents under "files" and a note under "info". The sandbox
 * redirects the environment variables that decide where the trash is, so the fixture can work out
 * the same folder by itself. Failures come in two ways: by putting a plain file where a trash
 * folder belongs, or by a fault function that gives chosen steps of the move an errno. After a
 * failure the source has to be still there.
 */
#include <gtest/gtest.h>

#include "core/DesktopTrash.h"
#include "tests/core/UserFolderSandbox.h"

#include <cerrno>
#include <functional>
#include <optional>
#include <string>

#include <sys/stat.h>

// The home trash: where it is, what it records, and that a failed move leaves the file in place.

namespace
{
struct DesktopTrashTest : ::testing::Test
{
    // Creates the parent folders first, and overwrites a file already at that path, which loops
    // rely on when they reuse one name. The check is EXPECT because ASSERT returns without a value
    // and would not compile in a function returning a File.
    juce::File makeFile (const juce::String& relativePath, const juce::String& text = "preset")
    {
        const auto file = sandbox.root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    juce::File trash() const { return sandbox.xdgDataHome.getChildFile ("Trash"); }

    UserFolderSandbox sandbox;
};
} // namespace

TEST_F (DesktopTrashTest, TheTrashFollowsXdgDataHomeElseHome)
{
    // The sandbox's own XDG_DATA_HOME is still in force here; the lines below change the variables
    // step by step, so their order matters.
    EXPECT_EQ (DesktopTrash::getHomeTrashFolder(), trash());

    // A relative XDG_DATA_HOME counts as unset, so the folder falls back to HOME.
    UserFolderSandbox::setVariable ("XDG_DATA_HOME", "relative/path");
    EXPECT_EQ (DesktopTrash::getHomeTrashFolder(), sandbox.home.getChildFile (".local/share/Trash"));
    UserFolderSandbox::unsetVariable ("XDG_DATA_HOME");
    EXPECT_EQ (DesktopTrash::getHomeTrashFolder(), sandbox.home.getChildFile (".local/share/Trash"));
    // With both variables gone there is no trash folder: the answer is an empty File, and a move
    // reports failure instead of picking some other place.
    UserFolderSandbox::unsetVariable ("HOME");
    EXPECT_EQ (DesktopTrash::getHomeTrashFolder(), juce::File());
    EXPECT_TRUE (DesktopTrash::moveToTrash (makeFile ("a.vlp")).failed());
}

TEST_F (DesktopTrashTest, AFileMovesWithANoteOfWhereItWasAndSameNamesStayApart)
{
    // Both files share a name from different folders, and the name has a space and a percent sign,
    // the two characters the note must escape.
    const auto first = makeFile ("Presets/My Lead%.vlp", "one");
    const auto second = makeFile ("Other/My Lead%.vlp", "two");

    // The streamed message is evaluated only when the assertion fails, so a passing run moves the
    // file once.
    ASSERT_TRUE (DesktopTrash::moveToTrash (first).wasOk()) << DesktopTrash::moveToTrash (first).getErrorMessage();
    ASSERT_TRUE (DesktopTrash::moveToTrash (second).wasOk());

    EXPECT_FALSE (first.exists());
    EXPECT_FALSE (second.exists());
    EXPECT_EQ (trash().getChildFile ("files/My Lead%.vlp").loadFileAsString(), "one");
    // The number that tells the second file apart goes before the extension, and its note below
    // takes the same numbered name.
    EXPECT_EQ (trash().getChildFile ("files/My Lead%.2.vlp").loadFileAsString(), "two");

    const auto info = trash().getChildFile ("info/My Lead%.vlp.trashinfo").loadFileAsString();
    // The percent sign is replaced first; the other way round, the % of each new %20 would be
    // escaped again to %2520. "My Lead%.vlp" becomes "My%20Lead%25.vlp".
    const auto expectedPath = first.getFullPathName().replace ("%", "%25").replace (" ", "%20");
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=" + expectedPath + "\nDeletionDate=")) << info;
    EXPECT_TRUE (trash().getChildFile ("info/My Lead%.2.vlp.trashinfo").existsAsFile());

    // The date as the layout wants it: 2026-12-17T13:45:07, local time.
    const auto date = info.fromFirstOccurrenceOf ("DeletionDate=", false, false).trimEnd();
    // Ten characters of date, the T at index 10 and eight of time make 19, which leaves no room
    // for a zone suffix.
    EXPECT_EQ (date.length(), 19) << date;
    EXPECT_EQ (date[10], 'T');
}

TEST_F (DesktopTrashTest, AFailedMoveIsReportedAndLeavesTheFileAndNoNote)
{
    struct Case
    {
        const char* what;
        // Gets the trash path after it has been cleared and puts an obstacle there; its parent
        // folder already exists.
        std::function<void (const juce::File& trashFolder)> breakTrash;
        const char* reason;
    };

    // The obstacle sits one level further in each time. The last case makes "files" properly
    // first, so that only "info" can be what fails.
    const Case cases[] = {
        { "the trash is a file", [] (const juce::File& t) { t.replaceWithText ("x"); }, "cannot be made" },
        { "its files folder is a file", [] (const juce::File& t) { t.createDirectory(); t.getChildFile ("files").replaceWithText ("x"); }, "cannot be made" },
        { "its info folder is a file", [] (const juce::File& t) { t.getChildFile ("files").createDirectory(); t.getChildFile ("info").replaceWithText ("x"); }, "cannot be made" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The case before leaves the trash as a plain file or as a folder with a file in it;
        // either must go before the next obstacle is set up.
        trash().deleteRecursively();
        trash().deleteFile();
        trash().getParentDirectory().createDirectory();
        c.breakTrash (trash());

        const auto file = makeFile ("Presets/Keep.vlp");
        const auto result = DesktopTrash::moveToTrash (file);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << result.getErrorMessage();
        EXPECT_TRUE (file.existsAsFile());
    }

    // A file on another real file system (when the machine has one at hand) is copied over, then
    // removed.
    trash().deleteRecursively();
    trash().deleteFile();
    const auto shm = juce::File ("/dev/shm");
    struct stat here {}, there {};
    // Different device numbers mean a rename between the two places cannot work. Where /dev/shm is
    // absent or on the same device, this part is skipped without failing.
    if (shm.isDirectory() && ::stat (shm.getFullPathName().toRawUTF8(), &there) == 0
        && ::stat (sandbox.root.getFullPathName().toRawUTF8(), &here) == 0 && here.st_dev != there.st_dev)
    {
        // /dev/shm is shared with other processes, so the name is picked to be one not yet in use
        // there.
        const auto elsewhere = shm.getNonexistentChildFile ("zapling-trash-test", ".vlp");
        ASSERT_TRUE (elsewhere.replaceWithText ("far"));
        const auto result = DesktopTrash::moveToTrash (elsewhere);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_FALSE (elsewhere.exists());
        EXPECT_EQ (trash().getChildFile ("files").getChildFile (elsewhere.getFileName()).loadFileAsString(), "far");
        // Clears up after a failed move, since this file lies outside the sandbox.
        elsewhere.deleteFile();
    }

    // Nothing to move.
    trash().deleteFile();
    EXPECT_TRUE (DesktopTrash::moveToTrash (sandbox.root.getChildFile ("missing.vlp")).failed());
    EXPECT_TRUE (DesktopTrash::moveToTrash (sandbox.root).failed()) << "folders are not trashed here";
}

namespace
{
using Step = DesktopTrash::Step;

/** Contents larger than one copy buffer, so the copy takes several rounds. */
juce::String largeContents()
{
    // The running number makes each stretch of text different, so a lost, repeated or swapped
    // block changes the contents. The size is checked before each append, so the result has at
    // least 200000 characters.
    std::string text;
    for (int i = 0; text.size() < 200000; ++i)
        text += "step " + std::to_string (i) + "; ";
    return juce::String (text);
}

/** True when the file holds exactly this text (compared quietly: the texts are long). */
bool holds (const juce::File& file, const juce::String& text)
{
    return file.loadFileAsString() == text;
}

// Lists one level only and leaves hidden entries out. A folder that does not exist gives an empty
// list too.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
        names.add (f.getFileName());
    return names;
}

/** The rename answers as between two file systems; `failing` (if any) fails with EIO. */
DesktopTrash::FaultFunction crossDevice (std::optional<Step> failing = std::nullopt)
{
    // An empty `failing` equals no step, so each step but the rename then gets 0, meaning no
    // fault. EXDEV on the rename is what leads to the copy.
    return [failing] (Step step) { return step == Step::rename ? EXDEV : step == failing ? EIO : 0; };
}
} // namespace

TEST_F (DesktopTrashTest, AcrossFileSystemsAFileIsCopiedIntoTheTrashThenRemoved)
{
    // Stays in scope to the end of the test, so the link further down takes the copying path as
    // well.
    DesktopTrash::ScopedFaults faults (crossDevice());
    const auto contents = largeContents();
    const auto file = makeFile ("Presets/Far Lead.vlp", contents);
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0640), 0);
    // juce::Time counts months from 0, so this is 4 April 2021, 05:06:07.
    const auto modified = juce::Time (2021, 3, 4, 5, 6, 7);
    ASSERT_TRUE (file.setLastModificationTime (modified));

    const auto result = DesktopTrash::moveToTrash (file);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    EXPECT_FALSE (file.exists());
    const auto trashed = trash().getChildFile ("files/Far Lead.vlp");
    EXPECT_TRUE (holds (trashed, contents));
    struct stat info {};
    ASSERT_EQ (::stat (trashed.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits and keeps the permissions, which the copy has to carry
    // over from the original.
    EXPECT_EQ (info.st_mode & 07777, 0640u);
    EXPECT_EQ (trashed.getLastModificationTime().toMilliseconds() / 1000, modified.toMilliseconds() / 1000);
    EXPECT_TRUE (trash().getChildFile ("info/Far Lead.vlp.trashinfo").existsAsFile());

    // A link goes as the link; what it names stays.
    const auto named = makeFile ("Presets/Target.vlp", "named");
    const auto link = sandbox.root.getChildFile ("Presets/Alias.vlp");
    ASSERT_EQ (::symlink ("Target.vlp", link.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (DesktopTrash::moveToTrash (link).wasOk());
    EXPECT_FALSE (link.isSymbolicLink());
    // Compared as text: the relative target is kept as written, though nothing of that name lies
    // beside the link in the trash.
    EXPECT_EQ (trash().getChildFile ("files/Alias.vlp").getNativeLinkedTarget(), "Target.vlp");
    EXPECT_EQ (named.loadFileAsString(), "named");
}

TEST_F (DesktopTrashTest, WhicheverStepOfTheCopyFailsTheFileStaysAndTheTrashHoldsNothingOfIt)
{
    const auto contents = largeContents();

    struct Case
    {
        DesktopTrash::FaultFunction faults;
        const char* what;
        const char* reason;
    };

    // The first three stop during the copy. When the original cannot be removed the copy is
    // already complete, so it and its note must be taken back. EACCES is not EXDEV, so that rename
    // is reported as it is, with no copy tried.
    const Case cases[] = {
        { crossDevice (Step::createCopy), "the copy cannot be made", "cannot be copied" },
        { crossDevice (Step::copyData), "the copy cannot be written", "cannot be copied" },
        { crossDevice (Step::finishCopy), "the copy cannot be synced", "cannot be copied" },
        { crossDevice (Step::removeOriginal), "the original cannot be removed", "cannot be removed" },
        { [] (Step step) { return step == Step::rename ? EACCES : 0; }, "the rename is refused", "cannot be moved" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DesktopTrash::ScopedFaults faults (c.faults);
        const auto file = makeFile ("Presets/Keep.vlp", contents);

        const auto result = DesktopTrash::moveToTrash (file);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << result.getErrorMessage();
        EXPECT_TRUE (holds (file, contents));
        // The trash is not cleared between cases, so anything left by one case would show up in
        // the later ones as well.
        EXPECT_EQ (namesIn (trash().getChildFile ("files")), juce::StringArray());
        EXPECT_EQ (namesIn (trash().getChildFile ("info")), juce::StringArray());
    }
}
