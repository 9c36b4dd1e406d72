#pragma once

// GoogleTest first: the X11 headers that the framework pulls in define macros such as None.
#include <gtest/gtest.h>

#include "tests/DisplayTestSupport.h"
#include "tests/MessagePump.h"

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

/** True when an X display answers (GUI suites skip themselves without one); X errors become
    non-fatal, as in real hosts. */
inline bool haveDisplay()
{
    return prepareDisplay();
}
} // namespace zapling::test
