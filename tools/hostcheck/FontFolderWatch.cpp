#include "FontFolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace hostcheck
{
FontFolderWatch::FontFolderWatch()
{
    std::error_code error;
    auto temp = std::filesystem::temp_directory_path (error);

    if (error)
        return;

    std::string pattern = (temp / "fontwatch-XXXXXX").string();

    if (mkdtemp (pattern.data()) == nullptr)
        return;

    folder = pattern;
    watchFd = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);

    if (watchFd < 0)
        return;

    // a listing of the folder opens it; a font file in it would be opened or read
    if (inotify_add_watch (watchFd, folder.c_str(), IN_OPEN | IN_ACCESS) < 0)
    {
        close (watchFd);
        watchFd = -1;
        return;
    }

    setenv ("JUCE_FONT_PATH", folder.c_str(), 1);
}

FontFolderWatch::~FontFolderWatch()
{
    if (watchFd >= 0)
        close (watchFd);

    if (! folder.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }
}

bool FontFolderWatch::wasRead()
{
    if (watchFd < 0)
        return seen;

    alignas (inotify_event) char events[4096];

    while (::read (watchFd, events, sizeof (events)) > 0)
        seen = true; // every event watched for is a read of the folder

    return seen;
}
} // namespace hostcheck
