#include "core/RefusedFiles.h"
#include "tests/core/ScopedPermissionChecks.h"
#include "tests/core/UserFolderSandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

using Fate = orbel::RefusedFiles::Fate;

namespace
{
/** What RefusedFiles::setAside said on stderr, with its answer. */
struct Told
{
    Fate fate;
    std::string text;
};

Told setAside (const juce::File& file, const char* reason = "not well-formed")
{
    ::testing::internal::CaptureStderr();
    const auto fate = orbel::RefusedFiles::setAside (file, reason);
    return { fate, ::testing::internal::GetCapturedStderr() };
}

bool mentions (const std::string& text, const juce::File& file)
{
    return text.find (file.getFullPathName().toStdString()) != std::string::npos;
}
} // namespace

TEST (RefusedFiles, ARefusedFileIsKeptUnderTheFirstFreeNameAndStderrSaysWhere)
{
    UserFolderSandbox sandbox;
    const auto file = sandbox.root.getChildFile ("Zapling.vls");

    // Each refusal keeps its own copy: "<name>.bad", then "<name>.bad.2" and on.
    for (int number = 1; number <= orbel::RefusedFiles::kMaxKeptCopies; ++number)
    {
        SCOPED_TRACE (number);
        const juce::String bytes ("<Zapling_GLOBAL_SETTINGS WindowSize=\"1.5\" copy=\"" + juce::String (number) + "\"");
        ASSERT_TRUE (file.replaceWithText (bytes));

        const auto told = setAside (file, "cut short");
        const auto kept = orbel::RefusedFiles::keptCopy (file, number);
        EXPECT_EQ (told.fate, Fate::setAside) << told.text;
        EXPECT_FALSE (file.exists());
        EXPECT_EQ (kept.loadFileAsString(), bytes);
        EXPECT_EQ (kept.getFileName(), number == 1 ? "Zapling.vls.bad" : "Zapling.vls.bad." + juce::String (number));
        EXPECT_TRUE (mentions (told.text, file)) << told.text;
        EXPECT_TRUE (mentions (told.text, kept)) << told.text;
        EXPECT_NE (told.text.find ("cut short"), std::string::npos) << told.text;
    }

    // With every kept name taken, the file stays where it is, and stderr says it is not written.
    ASSERT_TRUE (file.replaceWithText ("<damaged"));
    const auto told = setAside (file);
    EXPECT_EQ (told.fate, Fate::leftInPlace);
    EXPECT_EQ (file.loadFileAsString(), "<damaged");
    EXPECT_TRUE (mentions (told.text, file)) << told.text;
    EXPECT_EQ (orbel::RefusedFiles::keptCopy (file, 1).loadFileAsString().substring (0, 24), "<Zapling_GLOBAL_SETTINGS");
}

TEST (RefusedFiles, ALinkKeepsItsPlaceAndOnlyWhatASaveWouldReplaceIsMoved)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File& path, const juce::File& elsewhere)> make;
        Fate expected;
    };

    const std::vector<Case> cases {
        { "nothing there", [] (const juce::File&, const juce::File&) {}, Fate::absent },
        { "a link that leads nowhere", [] (const juce::File& path, const juce::File& elsewhere) {
              ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), path.getFullPathName().toRawUTF8()), 0);
          }, Fate::absent },
        { "a FIFO", [] (const juce::File& path, const juce::File&) {
              ASSERT_EQ (::mkfifo (path.getFullPathName().toRawUTF8(), 0600), 0);
          }, Fate::leftInPlace },
        { "a folder", [] (const juce::File& path, const juce::File&) { ASSERT_TRUE (path.createDirectory()); }, Fate::leftInPlace },
        { "a read-only file", [] (const juce::File& path, const juce::File&) {
              ASSERT_TRUE (path.replaceWithText ("<damaged"));
              ASSERT_EQ (::chmod (path.getFullPathName().toRawUTF8(), 0444), 0);
          }, Fate::leftInPlace },
        { "a link to the user's own file", [] (const juce::File& path, const juce::File& elsewhere) {
              ASSERT_TRUE (elsewhere.replaceWithText ("<damaged"));
              ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), path.getFullPathName().toRawUTF8()), 0);
          }, Fate::setAside },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UserFolderSandbox sandbox;
        const auto path = sandbox.root.getChildFile ("settings/ZaplingStandalone.xml");
        const auto elsewhere = sandbox.root.getChildFile ("mine/standalone.xml");
        ASSERT_TRUE (path.getParentDirectory().createDirectory());
        ASSERT_TRUE (elsewhere.getParentDirectory().createDirectory());
        c.make (path, elsewhere);

        struct stat before {};
        const bool existed = ::lstat (path.getFullPathName().toRawUTF8(), &before) == 0;

        zapling::test::ScopedPermissionChecks permissionChecks; // root (CI) is held to the bits as well
        const auto told = setAside (path);
        EXPECT_EQ (told.fate, c.expected) << told.text;

        // Something that stays is named on stderr; nothing there is no news.
        EXPECT_EQ (mentions (told.text, path), c.expected != Fate::absent) << told.text;

        if (c.expected == Fate::setAside)
        {
            // The file the link names is kept beside itself; the link stays, to be written through.
            EXPECT_TRUE (path.isSymbolicLink());
            EXPECT_FALSE (elsewhere.exists());
            EXPECT_EQ (orbel::RefusedFiles::keptCopy (elsewhere, 1).loadFileAsString(), "<damaged");
        }
        else if (existed)
        {
            struct stat after {};
            ASSERT_EQ (::lstat (path.getFullPathName().toRawUTF8(), &after), 0);
            EXPECT_EQ (after.st_ino, before.st_ino);
            EXPECT_EQ (after.st_mode, before.st_mode);
        }

        EXPECT_FALSE (orbel::RefusedFiles::keptCopy (path, 1).exists());
    }
}
