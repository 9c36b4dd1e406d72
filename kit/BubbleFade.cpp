#include "kit/BubbleFade.h"

namespace orbel
{
void BubbleFade::fadeIn (juce::Component& bubble, juce::ComponentAnimator& animator, float targetAlpha, int fadeMs)
{
    if (bubble.getAlpha() == 0.0f)
    {
        bubble.setVisible (true);
        animator.animateComponent (&bubble, bubble.getBounds(), targetAlpha, fadeMs, false, 1.0, 1.0);
    }
}

void BubbleFade::fadeOut (juce::Component& bubble, juce::ComponentAnimator& animator, int fadeMs)
{
    // A fade-in still running (the bubble may read alpha 0 at its start) must not bring the
    // bubble up after all.
    animator.cancelAnimation (&bubble, false);

    if (bubble.isShowing() && bubble.getAlpha() > 0.0f)
    {
        // The framework fades a picture of the bubble and sets the bubble itself to alpha 0
        // (hidden) when the fade ends.
        animator.fadeOut (&bubble, fadeMs);
    }
    else
    {
        bubble.setAlpha (0.0f);
        bubble.setVisible (false);
    }
}
} // namespace orbel
