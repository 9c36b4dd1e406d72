#pragma once

#include <string>

namespace hostcheck
{
/** Notices a scan of the system fonts: points the framework's font search path (the
    JUCE_FONT_PATH environment variable) at a fresh empty folder and watches it, so that anything
    that lists the folder afterwards is seen. Made before the plug-in is loaded (the framework
    reads the path once per process, at its first scan); the folder goes with the object. */
class FontFolderWatch
{
public:
    FontFolderWatch();
    ~FontFolderWatch();

    FontFolderWatch (const FontFolderWatch&) = delete;
    FontFolderWatch& operator= (const FontFolderWatch&) = delete;

    /** False when the folder or its watch could not be made. */
    bool isWatching() const { return watchFd >= 0; }

    /** True once something has opened the folder since the watch began. */
    bool wasRead();

private:
    std::string folder;
    int watchFd = -1;
    bool seen = false;
};
} // namespace hostcheck
