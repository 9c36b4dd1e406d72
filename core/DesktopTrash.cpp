#include "core/DesktopTrash.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

juce::File absoluteFolderFromVariable (const char* name, const char* subPath)
{
    const char* value = std::getenv (name);

    if (value == nullptr || value[0] != '/')
        return {};

    return juce::File (juce::String::fromUTF8 (value)).getChildFile (subPath);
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

bool writeAll (int fd, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    const auto* data = utf8.getAddress();
    auto left = std::strlen (data);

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
    juce::String path;
    const auto utf8 = original.getFullPathName().toUTF8();

    for (auto* byte = utf8.getAddress(); *byte != 0; ++byte)
    {
        const auto c = (unsigned char) *byte;

        if (c < 0x80 && std::strchr (plainPathCharacters, (int) c) != nullptr)
            path << (char) c;
        else
            path << '%' << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }

    return "[Trash Info]\nPath=" + path + "\nDeletionDate=" + deletionTime.formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
}

juce::Result DesktopTrash::moveToTrash (const juce::File& file)
{
    if (! file.existsAsFile())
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

    const auto info = makeTrashInfo (file, juce::Time::getCurrentTime());

    for (int attempt = 0; attempt < maxNameAttempts; ++attempt)
    {
        const auto name = candidateName (file, attempt);
        const auto target = filesFolder.getChildFile (name);
        const auto infoFile = infoFolder.getChildFile (name + infoExtension);

        if (target.exists())
            continue;

        // The note claims the name: made exclusively, so two trashings never share one.
        const int fd = ::open (infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, infoFileMode);

        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;

            return juce::Result::fail (systemError ("The trash cannot be written"));
        }

        const bool noted = writeAll (fd, info);
        const bool closed = ::close (fd) == 0;

        if (! noted || ! closed)
        {
            const auto error = systemError ("The trash cannot be written");
            ::unlink (infoFile.getFullPathName().toRawUTF8());
            return juce::Result::fail (error);
        }

        // A plain rename: a file on another file system is not copied (and so not deleted).
        if (::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        {
            const auto error = systemError ("The file cannot be moved to the trash");
            ::unlink (infoFile.getFullPathName().toRawUTF8());
            return juce::Result::fail (error);
        }

        return juce::Result::ok();
    }

    return juce::Result::fail ("The trash holds too many files of this name.");
}
