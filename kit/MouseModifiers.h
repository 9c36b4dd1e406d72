#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbel
{

/** The one place where the kit's widgets read the mouse buttons and modifier keys of a press.

    They are read from the event (its copy of the buttons and keys as they were when the press
    happened), never from the mouse's state when the handler runs: a quick click arrives as a
    press and a release together (a touchpad tap, a click sent by a tool), and by the time the
    press is handled the button already reads as up. Message thread only. */
class MouseModifiers
{
public:
    /** The keys of a press, with the buttons swapped for a left-handed mouse: a press with the
        right-button flag counts as a left-button press, any other press (left or middle button)
        as a right-button press. Unchanged when not left-handed. */
    static juce::ModifierKeys forPress (const juce::MouseEvent& press, bool leftHanded);

    /** The left-handed swap of the button flags (see forPress). */
    static juce::ModifierKeys swapButtons (juce::ModifierKeys keys);

    /** True when a press with these (already swapped) keys asks for a context menu:
        the right button or the ctrl key is down. */
    static bool asksForMenu (juce::ModifierKeys keys) noexcept;
};

} // namespace orbel
