#include <gtest/gtest.h>

#include "core/DesktopTrash.h"
#include "tests/core/UserFolderSandbox.h"

#include <functional>

#include <sys/stat.h>

// The home trash: where it is, what it records, and that a failed move leaves the file in place.

namespace
{
struct DesktopTrashTest : ::testing::Test
{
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
    EXPECT_EQ (DesktopTrash::getHomeTrashFolder(), trash());

    UserFolderSandbox::setVariable ("XDG_DATA_HOME", "relative/path");
    EXPECT_EQ (DesktopTrash::getHomeTrashFolder(), sandbox.home.getChildFile (".local/share/Trash"));
    UserFolderSandbox::unsetVariable ("XDG_DATA_HOME");
    EXPECT_EQ (DesktopTrash::getHomeTrashFolder(), sandbox.home.getChildFile (".local/share/Trash"));
    UserFolderSandbox::unsetVariable ("HOME");
    EXPECT_EQ (DesktopTrash::getHomeTrashFolder(), juce::File());
    EXPECT_TRUE (DesktopTrash::moveToTrash (makeFile ("a.vlp")).failed());
}

TEST_F (DesktopTrashTest, AFileMovesWithANoteOfWhereItWasAndSameNamesStayApart)
{
    const auto first = makeFile ("Presets/My Lead%.vlp", "one");
    const auto second = makeFile ("Other/My Lead%.vlp", "two");

    ASSERT_TRUE (DesktopTrash::moveToTrash (first).wasOk()) << DesktopTrash::moveToTrash (first).getErrorMessage();
    ASSERT_TRUE (DesktopTrash::moveToTrash (second).wasOk());

    EXPECT_FALSE (first.exists());
    EXPECT_FALSE (second.exists());
    EXPECT_EQ (trash().getChildFile ("files/My Lead%.vlp").loadFileAsString(), "one");
    EXPECT_EQ (trash().getChildFile ("files/My Lead%.2.vlp").loadFileAsString(), "two");

    const auto info = trash().getChildFile ("info/My Lead%.vlp.trashinfo").loadFileAsString();
    const auto expectedPath = first.getFullPathName().replace ("%", "%25").replace (" ", "%20");
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=" + expectedPath + "\nDeletionDate=")) << info;
    EXPECT_TRUE (trash().getChildFile ("info/My Lead%.2.vlp.trashinfo").existsAsFile());

    // The date as the layout wants it: 2026-12-17T13:45:07, local time.
    const auto date = info.fromFirstOccurrenceOf ("DeletionDate=", false, false).trimEnd();
    EXPECT_EQ (date.length(), 19) << date;
    EXPECT_EQ (date[10], 'T');
}

TEST_F (DesktopTrashTest, AFailedMoveIsReportedAndLeavesTheFileAndNoNote)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File& trashFolder)> breakTrash;
        const char* reason;
    };

    const Case cases[] = {
        { "the trash is a file", [] (const juce::File& t) { t.replaceWithText ("x"); }, "cannot be made" },
        { "its files folder is a file", [] (const juce::File& t) { t.createDirectory(); t.getChildFile ("files").replaceWithText ("x"); }, "cannot be made" },
        { "its info folder is a file", [] (const juce::File& t) { t.getChildFile ("files").createDirectory(); t.getChildFile ("info").replaceWithText ("x"); }, "cannot be made" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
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

    // A file on another file system is not copied over (and so never deleted).
    trash().deleteRecursively();
    trash().deleteFile();
    const auto shm = juce::File ("/dev/shm");
    struct stat here {}, there {};
    if (shm.isDirectory() && ::stat (shm.getFullPathName().toRawUTF8(), &there) == 0
        && ::stat (sandbox.root.getFullPathName().toRawUTF8(), &here) == 0 && here.st_dev != there.st_dev)
    {
        const auto elsewhere = shm.getNonexistentChildFile ("zapling-trash-test", ".vlp");
        ASSERT_TRUE (elsewhere.replaceWithText ("far"));
        const auto result = DesktopTrash::moveToTrash (elsewhere);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains ("cannot be moved")) << result.getErrorMessage();
        EXPECT_TRUE (elsewhere.existsAsFile());
        EXPECT_EQ (trash().getChildFile ("info").getNumberOfChildFiles (juce::File::findFiles), 0) << "the note goes too";
        elsewhere.deleteFile();
    }

    // Nothing to move.
    trash().deleteFile();
    EXPECT_TRUE (DesktopTrash::moveToTrash (sandbox.root.getChildFile ("missing.vlp")).failed());
    EXPECT_TRUE (DesktopTrash::moveToTrash (sandbox.root).failed()) << "folders are not trashed here";
}
