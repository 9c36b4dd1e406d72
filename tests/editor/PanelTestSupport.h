#pragma once

// GoogleTest first: the X11 headers that the framework pulls in define macros such as None.
#include <gtest/gtest.h>

#include "tests/DisplayTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>

namespace zapling::test
{
/** Runs the message loop for a while (timers, asynchronous messages). */
inline void pump (int milliseconds = 0)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until done() or the time is up; true when done. */
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pump (5);
    }
    return true;
}

/** Counts change messages. */
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

/** Collects action messages. */
struct MessageLog : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

/** Synthetic mouse events on a component, with unique increasing times (the framework's wheel
    handling drops a second event of the same time). */
struct Mouse
{
    static juce::MouseEvent at (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods = {},
                                juce::Point<float> downPosition = { -1.0f, -1.0f })
    {
        const auto time = nextTime();
        const auto down = downPosition.x < 0.0f ? position : downPosition;
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &c, &c, time, down, time, 1, position != down);
    }

    static juce::MouseEvent at (juce::Component& c, int x, int y, juce::ModifierKeys mods = {})
    {
        return at (c, juce::Point<float> ((float) x, (float) y), mods);
    }

    /** One wheel notch upwards as the X11 layer reports it. */
    static juce::MouseWheelDetails notch (float deltaY)
    {
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = deltaY;
        return wheel;
    }

    static juce::Time nextTime()
    {
        static juce::int64 ms = juce::Time::currentTimeMillis();
        return juce::Time (++ms);
    }
};

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

/** Where screenshots go: the folder named by ZAPLING_SCREENSHOT_DIR, or nowhere. */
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

/** True when an X display answers (GUI suites skip themselves without one); X errors become
    non-fatal, as in real hosts. */
inline bool haveDisplay()
{
    return prepareDisplay();
}
} // namespace zapling::test
