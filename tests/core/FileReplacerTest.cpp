/*
 * Drives one file replacement through simulated disk faults, targets that cannot be written, and a
 * real tiny file system. The fixture lays down a 3000-byte old file in a sandbox folder, and the
 * tests then try to put 40000 different bytes in its place or into targets of their own. The
 * result's message is compared word for word, then the target's bytes, then what is left in the
 * folder. Simulated faults stay in force only while their scope object lives, so the checks that
 * follow use the system's own calls.
 */
#include "core/FileReplacer.h"
#include "tests/core/ScopedPermissionChecks.h"
#include "tests/core/ScopedTmpfs.h"
#include "tests/core/UserFolderSandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// The writer every saved file goes through (settings, MIDI-learn bindings, presets, the news
// cache, the standalone program's session): a file is replaced only once every byte of the new
// one is on the disk, else the old one stays byte for byte and the caller learns why.

using namespace zapling::test;
using orbel::FileReplacer;

namespace
{
juce::MemoryBlock bytesOf (const juce::File& file)
{
    // A failed load is not reported: a missing file gives an empty block, which equals neither of
    // the non-empty patterns compared with it.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** Contents that tell every byte's place apart. */
juce::MemoryBlock patterned (size_t size, char seed)
{
    juce::MemoryBlock block (size);
    // The pattern repeats every 23 bytes, so a piece of 7, 100 or 1000 bytes lost or written twice
    // shifts all that follows. Seed 'a' yields 'a' to 'w' and seed 'A' yields 'A' to 'W': old and
    // new contents share no byte value, and a mixture of them shows.
    for (size_t i = 0; i < size; ++i)
        block[i] = (char) (seed + (char) (i % 23));
    return block;
}

/** Hidden files in the folder: the writer's temporary files. */
int hiddenFilesIn (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, false, ".*", juce::File::FollowSymlinks::no).size();
}

juce::Result replace (const juce::File& file, const juce::MemoryBlock& contents)
{
    return FileReplacer::replaceContents (file, [&contents] (juce::OutputStream& out)
    {
        return out.write (contents.getData(), contents.getSize());
    });
}

struct FileReplacerTest : ::testing::Test
{
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test starts without its old
        // file.
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (file.replaceWithData (old.getData(), old.getSize()));
    }

    // Members are initialised in the order declared: folder needs sandbox.root and file needs
    // folder, so this order must stay.
    UserFolderSandbox sandbox;
    juce::File folder = sandbox.root.getChildFile ("files");
    juce::File file = folder.getChildFile ("settings.xml");
    const juce::MemoryBlock old = patterned (3000, 'a');
    const juce::MemoryBlock next = patterned (40000, 'A');
};
} // namespace

//==============================================================================
TEST_F (FileReplacerTest, EveryByteReachesTheDiskOrTheOldFileStaysByteForByteAndTheCallerLearnsWhy)
{
    // The system's write and sync as a nearly full or failing disk answers them.
    struct Case
    {
        const char* name;
        std::function<ssize_t (int, const void*, size_t)> write; // empty: the system's
        std::function<int (int)> sync;                          // empty: the system's
        const char* reason;                                      // nullptr: the save succeeds
    };

    // Both counters are captured by reference in the write functions below and set back to zero
    // before each case.
    size_t taken = 0;
    int calls = 0;
    // Really writes, but at most `most` bytes, and returns the system's own count: an honest short
    // write the caller has to continue from.
    const auto part = [] (int fd, const void* data, size_t size, size_t most)
    {
        return ::write (fd, data, juce::jmin (size, most));
    };

    const std::vector<Case> cases {
        { "the disk takes seven bytes per call", [&] (int fd, const void* d, size_t n) { return part (fd, d, n, 7); }, {}, nullptr },
        { "a call is interrupted before it writes",
          [&] (int fd, const void* d, size_t n) -> ssize_t
          {
              // Only the first call sees zero here. It writes nothing, so the writer has to offer
              // the same bytes again for the save to succeed.
              if (calls++ == 0)
              {
                  errno = EINTR;
                  return -1;
              }
              return ::write (fd, d, n);
          },
          {}, nullptr },
        { "the disk fills after 1000 bytes: a short write, then no space",
          [&] (int fd, const void* d, size_t n) -> ssize_t
          {
              if (taken >= 1000)
              {
                  errno = ENOSPC;
                  return -1;
              }
              // If the first call offers 40000 bytes, 1000 are written and returned; the next call
              // finds taken at 1000 and fails with ENOSPC.
              const auto written = part (fd, d, n, 1000 - taken);
              taken += (size_t) written;
              return written;
          },
          {}, "No space left on device" },
        { "a call takes nothing and says nothing", [] (int, const void*, size_t) -> ssize_t { return 0; }, {},
          "No space left on device" },
        { "the third call fails",
          [&] (int fd, const void* d, size_t n) -> ssize_t
          {
              // Two calls take up to 100 bytes each before the error, so the failure meets a
              // temporary file that is already partly written.
              if (++calls == 3)
              {
                  errno = EIO;
                  return -1;
              }
              return part (fd, d, n, 100);
          },
          {}, "Input/output error" },
        { "the sync fails", {}, [] (int) { errno = EIO; return -1; }, "Input/output error" },
        { "a call claims more than it wrote",
          [] (int fd, const void* d, size_t n) -> ssize_t
          {
              ::write (fd, d, n / 2);
              // Offered 40000 bytes, it writes 20000 and reports 40000. No errno tells of this;
              // only the length on the disk gives it away.
              return (ssize_t) n;
          },
          {}, "the file on the disk is not as long as what was written" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A case that succeeds leaves the new contents behind, so the old ones are put back,
        // before any fault is in force.
        ASSERT_TRUE (file.replaceWithData (old.getData(), old.getSize()));
        taken = 0;
        calls = 0;

        // Declared outside the block to outlive the faults; juce::Result has no public default
        // constructor, hence the ok() to start from.
        juce::Result result = juce::Result::ok();
        {
            const FileReplacer::ScopedSystemCalls faults ({ c.write, c.sync });
            result = replace (file, next);
        }

        if (c.reason == nullptr)
        {
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_TRUE (bytesOf (file) == next) << "the new contents are not all there";
        }
        else
        {
            EXPECT_TRUE (result.failed());
            EXPECT_EQ (result.getErrorMessage(), juce::String (c.reason));
            EXPECT_TRUE (bytesOf (file) == old) << "the old file was not kept byte for byte";
        }

        // Checked after successes as well as failures.
        EXPECT_EQ (hiddenFilesIn (folder), 0) << "a temporary file was left behind";
    }
}

TEST_F (FileReplacerTest, ARefusedSaveSaysWhyInTheSystemsWords)
{
    const auto unwritable = sandbox.root.getChildFile ("unwritable");
    ASSERT_TRUE (unwritable.createDirectory());
    ASSERT_EQ (::chmod (unwritable.getFullPathName().toRawUTF8(), 0555), 0);
    const auto readOnly = folder.getChildFile ("read-only.xml");
    ASSERT_TRUE (readOnly.replaceWithData (old.getData(), old.getSize()));
    ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0444), 0);
    const auto intoNothing = folder.getChildFile ("into-nothing.xml");
    // The link lies in a writable folder, but its target's folder does not exist, so the save can
    // fail only if the writer follows the link.
    ASSERT_EQ (::symlink (sandbox.root.getChildFile ("missing/file.xml").getFullPathName().toRawUTF8(),
                          intoNothing.getFullPathName().toRawUTF8()), 0);

    const struct
    {
        const char* name;
        juce::File target;
        const char* reason;
    } cases[] = {
        { "a folder this user may not write", unwritable.getChildFile ("new.xml"), "Permission denied" },
        { "a read-only file", readOnly, "the file is read-only" },
        { "a link into a missing folder", intoNothing, "No such file or directory" },
        { "a folder in its place", sandbox.root, "not a regular file" },
    };

    // Root (CI) would write into the folder regardless of its bits: the saves run without the
    // capabilities that let it, on this thread only.
    const ScopedPermissionChecks permissionChecks;
    // Without this, a run as root could pass the permission bits and the expected refusals would
    // not come.
    ASSERT_TRUE (permissionChecks.enforced());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = replace (c.target, next);
        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), juce::String (c.reason));
    }

    EXPECT_TRUE (bytesOf (readOnly) == old);
    // The first count leaves hidden entries out and the second takes only hidden files, so neither
    // the target nor a temporary file may have appeared.
    EXPECT_EQ (unwritable.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*")
                   + hiddenFilesIn (unwritable), 0);
    // A rename onto the link's own name would have turned it into a regular file.
    EXPECT_TRUE (intoNothing.isSymbolicLink());
    ::chmod (unwritable.getFullPathName().toRawUTF8(), 0755);
}

TEST_F (FileReplacerTest, OnARealFullDiskOrReadOnlyDiskTheOldFileStaysByteForByte)
{
    if (! ScopedTmpfs::isRoot())
        GTEST_SKIP() << "mounting a small disk needs root (CI runs as root)";

    ScopedTmpfs disk (sandbox.root.getChildFile ("small-disk"), 64 * 1024);
    ASSERT_TRUE (disk.mounted()) << "root could not mount a tmpfs: " << std::strerror (errno);
    const auto onDisk = sandbox.root.getChildFile ("small-disk/settings.xml");
    // The old and new files together need 43000 bytes of the disk's 65536, so both fit side by
    // side until the filler takes the room.
    ASSERT_TRUE (replace (onDisk, old).wasOk());

    // Room for part of the new file only: the system takes what fits, then refuses the rest.
    ASSERT_TRUE (disk.fillLeaving (8192));
    // 40000 bytes cannot fit in the 8192 left, so this failure comes from the kernel and not from
    // a substituted call.
    const auto full = replace (onDisk, next);
    EXPECT_TRUE (full.failed());
    EXPECT_EQ (full.getErrorMessage(), "No space left on device");
    EXPECT_TRUE (bytesOf (onDisk) == old) << "the old file was not kept byte for byte";
    EXPECT_EQ (hiddenFilesIn (onDisk.getParentDirectory()), 0) << "a temporary file was left behind";

    // A disk that became read-only (a file system remounted after errors).
    disk.emptyFiller();
    // The filler is emptied first, while the disk still accepts changes, so that lack of room
    // cannot be what stops the next save.
    ASSERT_TRUE (disk.setReadOnly (true));
    const auto readOnly = replace (onDisk, next);
    EXPECT_EQ (readOnly.getErrorMessage(), "Read-only file system");
    EXPECT_TRUE (bytesOf (onDisk) == old);

    // With room again, the same save goes through.
    ASSERT_TRUE (disk.setReadOnly (false));
    EXPECT_TRUE (replace (onDisk, next).wasOk());
    EXPECT_TRUE (bytesOf (onDisk) == next);
}
