#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zapling::test
{
/** A small tmpfs mounted on a folder for the lifetime of the object: a real disk to fill up, or
    to make read-only. Mounting needs root, as the tests have in CI: a test skips without root
    (isRoot) and fails when root cannot mount. The destructor unmounts it (lazily, so that a file
    a failed test left open does not keep it). */
class ScopedTmpfs
{
public:
    ScopedTmpfs (const juce::File& folderToUse, size_t bytes) : folder (folderToUse)
    {
        folder.createDirectory();
        const auto options = "size=" + juce::String ((juce::int64) bytes) + ",mode=0755";
        isMounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV,
                             options.toRawUTF8()) == 0;
    }

    ~ScopedTmpfs()
    {
        if (isMounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    static bool isRoot() { return ::geteuid() == 0; }

    bool mounted() const { return isMounted; }

    /** Bytes the file system still takes. */
    juce::int64 freeBytes() const
    {
        struct statvfs info {};
        if (::statvfs (folder.getFullPathName().toRawUTF8(), &info) != 0)
            return -1;
        return (juce::int64) info.f_bavail * (juce::int64) info.f_bsize;
    }

    /** Fills the disk with a filler file until about `leave` bytes are free (rounded to whole
        pages); true when it is then full to that point. */
    bool fillLeaving (size_t leave)
    {
        const auto path = filler().getFullPathName();
        const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;

        std::vector<char> block (4096, 'f');
        off_t written = 0;

        for (;;)
        {
            const auto n = ::write (fd, block.data(), block.size());
            if (n <= 0)
                break; // full
            written += n;
        }

        const auto kept = written - (off_t) leave;
        const bool ok = kept >= 0 && ::ftruncate (fd, kept) == 0;
        ::close (fd);
        return ok && freeBytes() >= (juce::int64) leave;
    }

    /** Gives the space back. */
    void emptyFiller() { filler().deleteFile(); }

    /** Remounts it read-only (or writable again). */
    bool setReadOnly (bool readOnly)
    {
        return ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs",
                        MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0), nullptr) == 0;
    }

    juce::File filler() const { return folder.getChildFile ("filler"); }

private:
    juce::File folder;
    bool isMounted = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedTmpfs)
};
} // namespace zapling::test
