#include "core/FileReplacer.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace orbel
{
namespace
{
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

bool FileReplacer::replaceContents (const juce::File& target, const Writer& writeContents, const Check& check)
{
    // A link is written through to the file it names: the link stays, the named file changes.
    const auto file = target.isSymbolicLink() ? followLinks (target) : target;
    if (file == juce::File())
        return false; // too many links, a loop, or an unreadable link

    const auto path = file.getFullPathName();
    struct stat info {};
    const bool exists = ::stat (path.toRawUTF8(), &info) == 0;

    if (exists)
    {
        if (! S_ISREG (info.st_mode))
            return false; // a folder, device or pipe is left alone

        if (isReadOnly (file, info.st_mode))
            return false;
    }
    else if (! file.getParentDirectory().isDirectory())
    {
        return false; // folders are never made through a link (nor for a plain missing file here)
    }

    // Lies beside the file, so the final rename stays on one file system; deleted on failure.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk() || ! writeContents (out))
            return false;

        out.flush(); // also syncs the data to the disk
        if (out.getStatus().failed())
            return false;
    }

    if (check && ! check (temporary.getFile()))
        return false;

    // The new file keeps the old one's permission bits (a private file stays private).
    if (exists && ::chmod (temporary.getFile().getFullPathName().toRawUTF8(), info.st_mode & 07777) != 0)
        return false;

    // rename() replaces the old file in one step: no moment without a file, no half-written file.
    return std::rename (temporary.getFile().getFullPathName().toRawUTF8(), path.toRawUTF8()) == 0;
}
} // namespace orbel
