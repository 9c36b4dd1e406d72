#pragma once

// For programs that open windows under a virtual X server (GUI tests, benchmarks).

#include "tests/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>

namespace zapling::test
{
/** True when an X display is reachable. Also makes X errors non-fatal, as real hosts do: a
    bare virtual server has no window manager, so some atoms the framework asks about do not
    exist, and the default handler would end the process on the first error. */
inline bool prepareDisplay()
{
    const char* display = std::getenv ("DISPLAY");

    if (display == nullptr || *display == 0)
        return false;

    auto* windowSystem = juce::XWindowSystem::getInstance();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return false;

    juce::X11Symbols::getInstance()->xSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
    return true;
}

/** Gives the keyboard focus to a window on the desktop and waits until it has it, as a
    musician's host window has it. A menu closes itself soon after it opens in a process none of
    whose windows has the focus (the user went to another program); a bare virtual server has no
    window manager to give it, and the window can only take it once the server shows it. */
inline bool giveKeyboardFocus (juce::Component& window)
{
    return pumpUntil ([&]
    {
        auto* peer = window.getPeer();
        if (peer == nullptr)
            return false;
        if (! peer->isFocused())
            window.toFront (true);
        return peer->isFocused() && juce::Process::isForegroundProcess();
    }, 20000);
}

/** The folder ZAPLING_SCREENSHOT_DIR names, or none. */
inline juce::File screenshotFolder()
{
    const char* dir = std::getenv ("ZAPLING_SCREENSHOT_DIR");
    return dir != nullptr && *dir != 0 ? juce::File (dir) : juce::File();
}

/** Renders a component at a scale (as the editor's transform would) and writes it as PNG into the
    screenshot folder when one is named; returns the picture. */
inline juce::Image shoot (juce::Component& c, float scale, const juce::String& fileName)
{
    auto image = c.createComponentSnapshot (c.getLocalBounds(), true, scale);
    const auto folder = screenshotFolder();
    if (folder != juce::File())
    {
        folder.createDirectory();
        const auto file = folder.getChildFile (fileName);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    return image;
}

/** The largest difference of the two colours' red, green and blue channels. */
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}
} // namespace zapling::test
