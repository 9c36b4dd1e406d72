#pragma once

// GoogleTest first: the X11 headers that the framework pulls in define macros such as None.
#include <gtest/gtest.h>

#include "kit/LinkLauncher.h"
#include "tests/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace zapling::test
{
/** Runs the message loop for a while (timers, animations, change messages). */
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** A mouse event at a position in `component`'s coordinates, as the framework would deliver it
    to `component` (or to `eventComponent`, for a mouse listener). */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::Component* eventComponent = nullptr,
                                      juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    auto* target = eventComponent != nullptr ? eventComponent : &component;
    const auto positionInTarget = target->getLocalPoint (&component, position);
    const auto now = juce::Time::getCurrentTime();

    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), positionInTarget, modifiers,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             target, target, now, positionInTarget, now, 1, false);
}

inline juce::MouseEvent mouseEventAt (juce::Component& component, int x, int y, juce::Component* eventComponent = nullptr)
{
    return mouseEventAt (component, juce::Point<float> ((float) x, (float) y), eventComponent);
}

/** Counts the change messages a broadcaster delivers. */
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    /** Delivers pending messages, then the count. */
    int delivered()
    {
        pumpMessages (20);
        return count;
    }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

/** Records what the link launcher would start, instead of starting it. */
struct LaunchRecorder
{
    LaunchRecorder()
        : scope ([this] (const juce::StringArray& arguments)
                 {
                     launches.push_back (arguments);
                     return true;
                 })
    {
    }

    std::vector<juce::StringArray> launches;
    orbel::LinkLauncher::ScopedLaunchFunction scope;
};

/** The component painted into an image of its own size, at scale 1. */
inline juce::Image snapshotOf (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** True when an X display is there; GUI suites skip themselves without one. */
inline bool haveDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

/** A bare X server without a window manager lacks some atoms the framework asks about; as real
    hosts do, carry on after such an error instead of letting Xlib end the test program. */
inline void keepGoingAfterXErrors()
{
    juce::XWindowSystem::getInstance(); // loads the X library's functions and opens the display
    juce::X11Symbols::getInstance()->xSetErrorHandler ([] (::Display*, ::XErrorEvent*) { return 0; });
}

/** Channels within a tolerance (anti-aliasing and premultiplied alpha round a little). */
inline bool closeTo (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    return std::abs ((int) actual.getRed() - (int) expected.getRed()) <= tolerance
           && std::abs ((int) actual.getGreen() - (int) expected.getGreen()) <= tolerance
           && std::abs ((int) actual.getBlue() - (int) expected.getBlue()) <= tolerance
           && std::abs ((int) actual.getAlpha() - (int) expected.getAlpha()) <= tolerance;
}

inline ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 3)
{
    const auto actual = image.getPixelAt (x, y);

    if (closeTo (actual, expected, tolerance))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x" << actual.toString()
                                         << ", expected 0x" << expected.toString();
}
} // namespace zapling::test
