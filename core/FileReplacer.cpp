#include "core/FileReplacer.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbel
{
namespace
{
    // A new file is readable by everyone and written by its owner, as the framework makes them.
    constexpr mode_t kNewFileMode = 0644;

    std::string folderOf (const std::string& path)
    {
        const auto slash = path.find_last_of ('/');
        return slash == std::string::npos ? std::string (".") : slash == 0 ? std::string ("/") : path.substr (0, slash);
    }

    std::string nameOf (const std::string& path)
    {
        const auto slash = path.find_last_of ('/');
        return slash == std::string::npos ? path : path.substr (slash + 1);
    }

    /** The folder's canonical path (the kernel resolves its links and dot-dots); empty when it
        does not exist. */
    std::string canonicalFolder (const std::string& folder)
    {
        char resolved[PATH_MAX];
        return ::realpath (folder.c_str(), resolved) != nullptr ? std::string (resolved) : std::string();
    }

    /** The system's words for an error number. */
    juce::String errorText (int error)
    {
        char text[256] {};
        // The GNU form: answers a pointer, which may or may not be `text`.
        return juce::String (::strerror_r (error, text, sizeof (text)));
    }

    juce::Result failedWith (int error)
    {
        return juce::Result::fail (errorText (error));
    }

    // Stand-ins for the system calls (tests); null while none is installed.
    std::atomic<const FileReplacer::SystemCalls*> installedCalls { nullptr };

    ssize_t writeSome (int fd, const void* data, size_t size)
    {
        if (const auto* calls = installedCalls.load(); calls != nullptr && calls->write)
            return calls->write (fd, data, size);
        return ::write (fd, data, size);
    }

    int syncFile (int fd)
    {
        if (const auto* calls = installedCalls.load(); calls != nullptr && calls->sync)
            return calls->sync (fd);
        return ::fsync (fd);
    }

    /** Hands every byte to the system, as many calls as it takes; a call that takes fewer bytes
        is followed by one for the rest, which reports why the disk took no more. */
    juce::Result writeAll (int fd, const char* data, size_t size)
    {
        size_t done = 0;

        while (done < size)
        {
            const auto n = writeSome (fd, data + done, size - done);

            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return failedWith (errno);
            if (n == 0)
                return failedWith (ENOSPC); // took nothing, said nothing: nothing more fits

            done += (size_t) n;
        }

        return juce::Result::ok();
    }

    /** Writes the bytes into a new file at `path` and puts them on the disk. */
    juce::Result writeNewFile (const juce::String& path, const juce::MemoryBlock& bytes)
    {
        // O_EXCL: the name is ours alone; nothing another program put there is written into.
        const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, kNewFileMode);
        if (fd < 0)
            return failedWith (errno);

        auto result = writeAll (fd, static_cast<const char*> (bytes.getData()), bytes.getSize());

        if (result.wasOk() && syncFile (fd) != 0)
            result = failedWith (errno);

        // The file system's own count: what it holds must be what was handed over.
        struct stat written {};
        if (result.wasOk() && (::fstat (fd, &written) != 0 || written.st_size != (off_t) bytes.getSize()))
            result = juce::Result::fail ("the file on the disk is not as long as what was written");

        // Some file systems (a network share) report a failed write only when the file is closed.
        if (::close (fd) != 0 && result.wasOk() && errno != EINTR)
            result = failedWith (errno);

        return result;
    }

    /** Syncs a folder's entries, so that a rename in it survives a power cut. */
    void syncFolder (const juce::String& folder)
    {
        const int fd = ::open (folder.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;

        // The rename has happened by now, whatever this answers: the file is replaced either way.
        [[maybe_unused]] const auto synced = ::fsync (fd);
        ::close (fd);
    }
} // namespace

juce::File FileReplacer::followLinks (const juce::File& path)
{
    std::string current = path.getFullPathName().toStdString();

    for (int depth = 0;; ++depth)
    {
        struct stat info {};
        if (::lstat (current.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
            break; // the end of the chain: a file, or nothing (a dangling link's target)

        if (depth == kMaxLinkDepth)
            return {};

        char text[PATH_MAX];
        const auto length = ::readlink (current.c_str(), text, sizeof (text) - 1);
        if (length <= 0)
            return {};

        const std::string target (text, (size_t) length);
        current = target.front() == '/' ? target : folderOf (current) + "/" + target;
    }

    // The folder is made canonical by the kernel, not by text: a ".." after a linked folder
    // means that folder's real parent.
    const auto folder = canonicalFolder (folderOf (current));
    return juce::File (folder.empty() ? current : (folder == "/" ? "" : folder) + "/" + nameOf (current));
}

bool FileReplacer::isReadOnly (const juce::File& file, mode_t mode)
{
    // Read-only means read-only, also for a user the system would let through (root): the
    // owner took the write bits away on purpose.
    constexpr mode_t anyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
    return (mode & anyWriteBit) == 0 || ::access (file.getFullPathName().toRawUTF8(), W_OK) != 0;
}

juce::Result FileReplacer::replaceContents (const juce::File& target, const Writer& writeContents, const Check& check)
{
    // A link is written through to the file it names: the link stays, the named file changes.
    const auto file = target.isSymbolicLink() ? followLinks (target) : target;
    if (file == juce::File())
        return failedWith (ELOOP); // too many links, a loop, or an unreadable link

    const auto path = file.getFullPathName();
    struct stat info {};
    const bool exists = ::stat (path.toRawUTF8(), &info) == 0;

    if (exists)
    {
        if (! S_ISREG (info.st_mode))
            return juce::Result::fail ("not a regular file"); // a folder, device or pipe is left alone

        if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return juce::Result::fail ("the file is read-only");

        if (::access (path.toRawUTF8(), W_OK) != 0)
            return failedWith (errno); // "Permission denied", "Read-only file system"
    }
    else if (! file.getParentDirectory().isDirectory())
    {
        return failedWith (ENOENT); // folders are never made through a link (nor for a plain missing file here)
    }

    // The whole contents first, in memory: what goes to the disk is then counted against it.
    juce::MemoryOutputStream contents;
    if (! writeContents (contents))
        return juce::Result::fail ("the contents could not be made");

    const auto bytes = contents.getMemoryBlock();

    // Lies beside the file, so the final rename stays on one file system; deleted on failure.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    const auto temporaryPath = temporary.getFile().getFullPathName();

    if (const auto written = writeNewFile (temporaryPath, bytes); written.failed())
        return written;

    if (check && ! check (temporary.getFile()))
        return juce::Result::fail ("the written file did not read back as it was written");

    // The new file keeps the old one's permission bits (a private file stays private).
    if (exists && ::chmod (temporaryPath.toRawUTF8(), info.st_mode & 07777) != 0)
        return failedWith (errno);

    // rename() replaces the old file in one step: no moment without a file, no half-written file.
    if (std::rename (temporaryPath.toRawUTF8(), path.toRawUTF8()) != 0)
        return failedWith (errno);

    syncFolder (file.getParentDirectory().getFullPathName());
    return juce::Result::ok();
}

//==============================================================================
FileReplacer::ScopedSystemCalls::ScopedSystemCalls (SystemCalls callsToUse) : calls (std::move (callsToUse))
{
    jassert (installedCalls.load() == nullptr);
    installedCalls.store (&calls);
}

FileReplacer::ScopedSystemCalls::~ScopedSystemCalls()
{
    installedCalls.store (nullptr);
}
} // namespace orbel
