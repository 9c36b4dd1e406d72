#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbel
{
/** The fades the knob's bubbles share: up from hidden to their resting alpha, and down to
    hidden. Message thread only. */
class BubbleFade
{
public:
    /** Shows a hidden bubble (alpha 0) and fades it up to targetAlpha; a bubble already up
        is left as it is. */
    static void fadeIn (juce::Component& bubble, juce::ComponentAnimator& animator, float targetAlpha, int fadeMs);

    /** Fades the bubble out to hidden; one that is not on screen goes there at once, so that
        its next showing fades in again. */
    static void fadeOut (juce::Component& bubble, juce::ComponentAnimator& animator, int fadeMs);
};
} // namespace orbel
