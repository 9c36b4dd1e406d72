#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orbel
{

/** The one place where the kit's widgets read the mouse buttons and modifier keys of a press.

    Widgets decide on a press by the keys as they are at that moment (the real-time state), not
    by the event's copy; this reader can be replaced so that tests can press the right button,
    ctrl, alt and shift without a real mouse. Message thread only. */
class MouseModifiers
{
public:
    using Source = std::function<juce::ModifierKeys()>;

    /** The mouse buttons and modifier keys as they are now. */
    static juce::ModifierKeys current();

    /** Replaces the reader; an empty function restores the real-time one. */
    static void setSource (Source newSource);

    /** The keys of a press, with the buttons swapped for a left-handed mouse: a press with the
        right-button flag counts as a left-button press, any other press (left or middle button)
        as a right-button press. Unchanged when not left-handed. */
    static juce::ModifierKeys forPress (bool leftHanded);

    /** The left-handed swap of the button flags (see forPress). */
    static juce::ModifierKeys swapButtons (juce::ModifierKeys keys);

    /** True when a press with these (already swapped) keys asks for a context menu:
        the right button or the ctrl key is down. */
    static bool asksForMenu (juce::ModifierKeys keys) noexcept;
};

} // namespace orbel
