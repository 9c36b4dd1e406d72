#pragma once

// For programs that open windows under a virtual X server (GUI tests, benchmarks).

#include <juce_gui_basics/juce_gui_basics.h>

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
} // namespace zapling::test
