// The framework's X11 declarations (the display, its symbols and lock) in this file only.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "kit/QueuedWindowEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The framework's hook that runs the callback of one of its run loop's descriptors.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace orbel
{
bool QueuedWindowEvents::dispatch()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr || ! windowSystem->isX11Available())
        return false;

    auto* display = windowSystem->getDisplay();

    if (display == nullptr)
        return false;

    int queued = 0;
    int connection = -1;

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Only what is in the queue already: no read from the connection, no flush.
        queued = juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
        connection = juce::X11Symbols::getInstance()->xConnectionNumber (display);
    }

    if (queued <= 0)
        return false;

    // The connection's own callback: it takes events until none is left.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
    return true;
}
} // namespace orbel
