#pragma once

// GoogleTest first: the X11 headers that the framework pulls in define macros such as None.
#include <gtest/gtest.h>

#include "core/OrbelParameter.h"
#include "core/ZaplingAudioProcessor.h"
#include "kit/DeferredImage.h"
#include "kit/EmbeddedResources.h"
#include "kit/KnobStrip.h"
#include "kit/LockLearnMenus.h"

#include "tests/kit/KitTestSupport.h"
#include "tests/kit/MenuCatcher.h"

#include "TestEnvironment.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zapling::test
{
using Parameter = ZaplingAudioProcessor::OrbelParameter;

/** A picture embedded in the plug-in, decoded afresh. */
inline juce::Image embeddedPicture (const char* fileName)
{
    int size = 0;
    auto* data = orbel::EmbeddedResources::find (fileName, size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}

/** The knob film strip of this name as the window gets it: each frame drawn when it is first
    shown (drawing all 129 frames of every strip would cost the tests seconds). */
inline juce::Image knobStrip (const char* name)
{
    using orbel::KnobStrip;
    KnobStrip::Look look;

    if (! KnobStrip::findLook (name, look))
        return {};

    return orbel::DeferredImage::create (juce::Image::ARGB, KnobStrip::frameSize,
                                         KnobStrip::frameSize * KnobStrip::frameCount, KnobStrip::frameSize,
                                         [look] (juce::Image& strip, juce::Rectangle<int> frame)
                                         { KnobStrip::drawFrameInStrip (strip, look, frame.getY() / KnobStrip::frameSize); });
}

//==============================================================================
/** Collects the action messages a widget sends. */
struct MessageLog : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

//==============================================================================
/** What the host sees: gestures and values of every parameter, in order ("begin 9",
    "value 9 0.5", "end 9"). */
struct HostLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ("value " + std::to_string (index));
        values.push_back (value);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ("begin " + std::to_string (index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("end " + std::to_string (index));
    }

    int count (const std::string& event) const
    {
        return (int) std::count (events.begin(), events.end(), event);
    }

    /** True when gestures never nest or dangle and every value lies inside a gesture. */
    bool gesturesArePaired (bool valuesOnlyInsideGestures = true) const
    {
        bool open = false;

        for (const auto& e : events)
        {
            if (e.rfind ("begin", 0) == 0)
            {
                if (open)
                    return false;
                open = true;
            }
            else if (e.rfind ("end", 0) == 0)
            {
                if (! open)
                    return false;
                open = false;
            }
            else if (valuesOnlyInsideGestures && ! open)
            {
                return false;
            }
        }

        return ! open;
    }

    void clear()
    {
        events.clear();
        values.clear();
    }

    std::vector<std::string> events;
    std::vector<float> values;
};

/** Does with a knob's slider notifications what the plug-in window does: drag start and end
    become begin and end of a gesture, each value change a value sent to the host. */
struct GestureBridge : juce::Slider::Listener
{
    explicit GestureBridge (juce::AudioProcessorParameter& p) : parameter (p) {}

    void sliderValueChanged (juce::Slider* slider) override { parameter.setValueNotifyingHost ((float) slider->getValue()); }
    void sliderDragStarted (juce::Slider*) override { parameter.beginChangeGesture(); }
    void sliderDragEnded (juce::Slider*) override { parameter.endChangeGesture(); }

    juce::AudioProcessorParameter& parameter;
};

//==============================================================================
/** Synthetic mouse events on a component (times are unique and increasing, as the framework's
    wheel handling expects). */
class Mouse
{
public:
    static juce::MouseEvent at (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods = {},
                                int clicks = 1, juce::Point<float> downPosition = { -1.0f, -1.0f })
    {
        const auto time = nextTime();
        const auto down = downPosition.x < 0.0f ? position : downPosition;
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &c, &c, time, down, time, clicks, position != down);
    }

    /** A wheel notch as the X11 layer reports it. */
    static juce::MouseWheelDetails notch (float deltaY, float deltaX = 0.0f, bool reversed = false)
    {
        juce::MouseWheelDetails wheel;
        wheel.deltaX = deltaX;
        wheel.deltaY = deltaY;
        wheel.isReversed = reversed;
        wheel.isSmooth = false;
        wheel.isInertial = false;
        return wheel;
    }

    /** One wheel notch of the X11 layer, in the framework's units. */
    static constexpr float x11Notch = 50.0f / 256.0f;

private:
    static juce::Time nextTime()
    {
        static juce::int64 ms = juce::Time::currentTimeMillis();
        return juce::Time (++ms);
    }
};

//==============================================================================
/** A readable outline of a menu, one line per row: "text #id", "(disabled)", "[icon]",
    "---" for a separator, submenus as "title >" with their rows indented. */
inline std::string describeMenu (const juce::PopupMenu& menu, const std::string& indent = {})
{
    std::string out;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
        {
            out += indent + "---\n";
            continue;
        }

        out += indent + item.text.toStdString();

        if (item.subMenu != nullptr)
        {
            out += " >\n" + describeMenu (*item.subMenu, indent + "  ");
            continue;
        }

        out += " #" + std::to_string (item.itemID);

        if (! item.isEnabled)
            out += " (disabled)";

        if (item.isTicked)
            out += " (ticked)";

        if (item.image != nullptr)
            out += " [icon]";

        out += "\n";
    }

    return out;
}

/** The item of a menu (searched through its submenus) with this text, or null. */
inline const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();

    return nullptr;
}

//==============================================================================
/** One processor shared by a test suite (constructing one decodes the skin); tests set the
    parameter values they rely on. */
class ProcessorFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        redirectUserFolders();
        processor = std::make_unique<ZaplingAudioProcessor>();
    }

    static void TearDownTestSuite() { processor.reset(); }

    static Parameter& parameter (int index) { return *processor->parameters[(size_t) index]; }

    inline static std::unique_ptr<ZaplingAudioProcessor> processor;
};

} // namespace zapling::test
