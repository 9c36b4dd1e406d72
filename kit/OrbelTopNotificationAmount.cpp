/*
 * Draws a positive count as centred text over a filled rounded box, reading the public fields
 * afresh at each paint.
 */
#include "kit/OrbelTopNotificationAmount.h"

namespace orbel
{

OrbelTopNotificationAmount::OrbelTopNotificationAmount()
{
    setInterceptsMouseClicks (false, false);
}

OrbelTopNotificationAmount::~OrbelTopNotificationAmount() = default;

void OrbelTopNotificationAmount::paint (juce::Graphics& g)
{
    if (count <= 0)
        return;

    const auto w = getWidth();
    const auto h = getHeight();

    g.setColour (badgeColour);
    // Inset by 1 pixel a side, so a width of 20 fills 18; jmax stops tiny sizes going negative.
    g.fillRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (0, w - 2), (float) juce::jmax (0, h - 2), (float) cornerSize);

    g.setColour (textColour);
    g.setFont (juce::Font (fontHeight));
    g.drawText (juce::String (count), 2, 2, juce::jmax (0, w - 4), juce::jmax (0, h - 4),
                juce::Justification::centred, true);
}

} // namespace orbel
