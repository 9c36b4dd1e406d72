#include "kit/OrbelBubble.h"

namespace orbel
{

OrbelBubble::OrbelBubble()
{
    setAlwaysOnTop (true);
    setAlpha (0.0f);
    setVisible (false);
}

OrbelBubble::~OrbelBubble()
{
    animator.cancelAllAnimations (false);
}

void OrbelBubble::fadeIn (int milliseconds)
{
    animator.fadeIn (this, milliseconds);
}

bool OrbelBubble::dismiss()
{
    // Visibility, not alpha, tells whether it is shown: a fade-in starts at alpha 0.
    if (! isVisible())
        return false;

    // The fade-out replaces a fade-in still running; on screen it runs on a snapshot while the
    // bubble itself is hidden at once, back at alpha 0 for the next fade-in.
    animator.cancelAnimation (this, false);
    animator.fadeOut (this, fadeOutMs);
    setAlpha (0.0f);
    sendChangeMessage();
    return true;
}

void OrbelBubble::mouseDown (const juce::MouseEvent&)
{
    dismiss();
}

void OrbelBubble::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);

    g.setColour (findColour (juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle (area, cornerSize);

    g.setColour (findColour (juce::BubbleComponent::outlineColourId));
    g.drawRoundedRectangle (area, cornerSize, 1.0f);

    g.setColour (findColour (juce::TooltipWindow::textColourId, true));
    g.setFont (font);
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}

} // namespace orbel
