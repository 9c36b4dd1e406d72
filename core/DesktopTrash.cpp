#include "core/DesktopTrash.h"

#include "core/PathBytes.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Bytes left as they are in the recorded path; every other byte is percent-encoded.
constexpr const char* plainPathCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._~-";
// The trash's own folders are private to the user.
constexpr mode_t privateFolderMode = 0700;
constexpr mode_t infoFileMode = 0600;
// A copy keeps the original's permission bits (not set-id or sticky bits).
constexpr mode_t copiedModeBits = 0777;
constexpr size_t copyBufferBytes = 64 * 1024;

juce::File absoluteFolderFromVariable (const char* name, const char* subPath)
{
    const char* value = std::getenv (name);

    if (value == nullptr || value[0] != '/')
        return {};

    return juce::File (PathBytes::toText (value)).getChildFile (subPath);
}

bool makePrivateFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;

    return ::mkdir (folder.getFullPathName().toRawUTF8(), privateFolderMode) == 0 || folder.isDirectory();
}

juce::String systemError (const juce::String& what)
{
    return what + ": " + juce::String::fromUTF8 (std::strerror (errno));
}

/** name, name.2, name.3 ... keeping the extension last. */
juce::String candidateName (const juce::File& file, int attempt)
{
    if (attempt == 0)
        return file.getFileName();

    return file.getFileNameWithoutExtension() + "." + juce::String (attempt + 1) + file.getFileExtension();
}

bool writeAll (int fd, const char* data, size_t left)
{
    while (left > 0)
    {
        const auto written = ::write (fd, data, left);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        data += written;
        left -= (size_t) written;
    }

    return true;
}

/** The bytes of a path as the system takes them. */
std::string bytesOf (const juce::File& file)
{
    return PathBytes::toBytes (file.getFullPathName());
}
} // namespace

juce::File DesktopTrash::getHomeTrashFolder()
{
    auto folder = absoluteFolderFromVariable ("XDG_DATA_HOME", "Trash");

    if (folder == juce::File())
        folder = absoluteFolderFromVariable ("HOME", ".local/share/Trash");

    return folder;
}

juce::String DesktopTrash::makeTrashInfo (const juce::File& original, juce::Time deletionTime)
{
    // The bytes of the name, whatever they are, as the trash layout records them.
    juce::String path;

    for (const char byte : bytesOf (original))
    {
        const auto c = (unsigned char) byte;

        if (c < 0x80 && std::strchr (plainPathCharacters, (int) c) != nullptr)
            path << (char) c;
        else
            path << '%' << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }

    return "[Trash Info]\nPath=" + path + "\nDeletionDate=" + deletionTime.formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
}

//==============================================================================
DesktopTrash::FaultFunction& DesktopTrash::faultFunction()
{
    static FaultFunction function;
    return function;
}

DesktopTrash::ScopedFaults::ScopedFaults (FaultFunction function)
    : previous (std::exchange (faultFunction(), std::move (function)))
{
}

DesktopTrash::ScopedFaults::~ScopedFaults()
{
    faultFunction() = std::move (previous);
}

bool DesktopTrash::failsForTest (Step step)
{
    if (const auto& function = faultFunction())
    {
        if (const int error = function (step); error != 0)
        {
            errno = error;
            return true;
        }
    }

    return false;
}

//==============================================================================
juce::Result DesktopTrash::copyThenRemove (const std::string& source, const std::string& target)
{
    struct stat info {};
    if (::lstat (source.c_str(), &info) != 0)
        return juce::Result::fail (systemError ("The file cannot be moved to the trash"));

    // Any failure from here on takes the copy away again (it is ours: made exclusively) and
    // leaves the original as it was.
    bool made = false;
    auto failure = [&] (const char* what)
    {
        const auto result = juce::Result::fail (systemError (what));
        if (made)
            ::unlink (target.c_str());
        return result;
    };

    if (S_ISLNK (info.st_mode))
    {
        // A link goes to the trash as the link, as a rename would have moved it.
        std::vector<char> text ((size_t) PATH_MAX + 1);
        const auto length = ::readlink (source.c_str(), text.data(), text.size() - 1);
        if (failsForTest (Step::createCopy) || length < 0 || ::symlink (std::string (text.data(), (size_t) length).c_str(), target.c_str()) != 0)
            return failure ("The file cannot be copied to the trash");
        made = true;
    }
    else
    {
        // O_NONBLOCK: a FIFO put there meanwhile does not hold the open; it is refused below.
        const int in = ::open (source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (in < 0)
            return failure ("The file cannot be copied to the trash");

        const juce::ScopeGuard closeSource { [in] { ::close (in); } };
        struct stat opened {};
        if (::fstat (in, &opened) != 0 || ! S_ISREG (opened.st_mode))
            return failure ("The file cannot be copied to the trash");

        const int out = failsForTest (Step::createCopy)
                            ? -1
                            : ::open (target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                      opened.st_mode & copiedModeBits);
        if (out < 0)
            return failure ("The file cannot be copied to the trash");
        made = true;

        bool copied = true;
        std::vector<char> buffer (copyBufferBytes);

        for (;;)
        {
            const auto n = ::read (in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
                break;
            if (n < 0 || failsForTest (Step::copyData) || ! writeAll (out, buffer.data(), (size_t) n))
            {
                copied = false;
                break;
            }
        }

        if (! copied)
        {
            const auto result = failure ("The file cannot be copied to the trash");
            ::close (out);
            return result;
        }

        // The copy keeps the original's times, as a move would; a failure there is no reason to
        // keep the file out of the trash.
        const struct timespec times[2] = { opened.st_atim, opened.st_mtim };
        ::futimens (out, times);

        const bool synced = ! failsForTest (Step::finishCopy) && ::fsync (out) == 0;
        const bool closed = ::close (out) == 0;
        if (! synced || ! closed)
            return failure ("The file cannot be copied to the trash");
    }

    // The copy is whole; only now does the original go. One that someone else removed meanwhile
    // is in the trash all the same.
    if (failsForTest (Step::removeOriginal) || (::unlink (source.c_str()) != 0 && errno != ENOENT))
        return failure ("The file cannot be removed after its copy was put in the trash");

    return juce::Result::ok();
}

juce::Result DesktopTrash::moveToTrash (const juce::File& file)
{
    const auto source = bytesOf (file);
    struct stat info {};

    if (source.empty() || ::stat (source.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
        return juce::Result::fail ("The file does not exist.");

    const auto trash = getHomeTrashFolder();

    if (trash == juce::File())
        return juce::Result::fail ("There is no trash folder for this user.");

    const auto filesFolder = trash.getChildFile ("files");
    const auto infoFolder = trash.getChildFile ("info");

    // The data folder itself may not exist yet on a fresh account.
    if (! trash.getParentDirectory().isDirectory())
        trash.getParentDirectory().createDirectory();

    if (! makePrivateFolder (trash) || ! makePrivateFolder (filesFolder) || ! makePrivateFolder (infoFolder))
        return juce::Result::fail (systemError ("The trash folder cannot be made"));

    const auto note = makeTrashInfo (file, juce::Time::getCurrentTime());

    for (int attempt = 0; attempt < maxNameAttempts; ++attempt)
    {
        const auto name = candidateName (file, attempt);
        const auto target = bytesOf (filesFolder.getChildFile (name));
        const auto infoFile = bytesOf (infoFolder.getChildFile (name + infoExtension));

        struct stat existing {};
        if (::lstat (target.c_str(), &existing) == 0)
            continue;

        // The note claims the name: made exclusively, so two trashings never share one.
        const int fd = ::open (infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, infoFileMode);

        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;

            return juce::Result::fail (systemError ("The trash cannot be written"));
        }

        const auto utf8 = note.toUTF8();
        const bool noted = writeAll (fd, utf8.getAddress(), std::strlen (utf8.getAddress()));
        const bool closed = ::close (fd) == 0;

        if (! noted || ! closed)
        {
            const auto error = systemError ("The trash cannot be written");
            ::unlink (infoFile.c_str());
            return juce::Result::fail (error);
        }

        // A rename within the file system; across file systems a copy, then the original goes.
        auto moved = juce::Result::ok();

        if (failsForTest (Step::rename) || ::rename (source.c_str(), target.c_str()) != 0)
            moved = errno == EXDEV ? copyThenRemove (source, target)
                                   : juce::Result::fail (systemError ("The file cannot be moved to the trash"));

        if (moved.failed())
            ::unlink (infoFile.c_str());

        return moved;
    }

    return juce::Result::fail ("The trash holds too many files of this name.");
}
