/*
 * Shows a knob's value as text in a bubble beside it. showValue() fetches the text, then places
 * the bubble, which sizes itself through getContentSize(). When the timer fires, the popup is
 * deleted through the knob that owns it, so it keeps a plain reference to that knob.
 */
#include "kit/PopupDisplayComponent.h"

namespace orbel
{

OrbelKnob::PopupDisplayComponent::PopupDisplayComponent (OrbelKnob& owner)
    : knob (owner),
      font (owner.getLookAndFeel().getSliderPopupFont (owner))
{
    setAlwaysOnTop (true);
    setAllowedPlacement (knob.getLookAndFeel().getSliderPopupPlacement (knob));
    // Replaces the look-and-feel's placement set just above: the last call wins.
    setAllowedPlacement (knob.popupPlacement);
    setLookAndFeel (&knob.getLookAndFeel());
    setAlpha (knob.bubbleAlpha);

    if (knob.addPopupsToOwner)
        if (auto* window = knob.ownerWindow.getComponent())
            window->addChildComponent (this);
}

OrbelKnob::PopupDisplayComponent::~PopupDisplayComponent()
{
    setLookAndFeel (nullptr);
}

void OrbelKnob::PopupDisplayComponent::showValue()
{
    setVisible (true);
    text = knob.getTextFromValue (knob.getValue());
    // Must follow the new text, since setPosition() measures it through getContentSize().
    setPosition (&knob, knob.popupDistance, knob.popupArrowLength);
    repaint();
}

void OrbelKnob::PopupDisplayComponent::getContentSize (int& width, int& height)
{
    width = font.getStringWidth (text) + horizontalRoom;
    // The cast truncates: a font height of 14 gives 22.4, so 22.
    height = (int) (font.getHeight() * heightFactor);
}

void OrbelKnob::PopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (knob.findColour (juce::TooltipWindow::textColourId, true));
    g.drawText (text, juce::Rectangle<int> (width, height), juce::Justification::centred, true);
}

void OrbelKnob::PopupDisplayComponent::timerCallback()
{
    stopTimer();
    // Deletes this popup; nothing may touch it afterwards.
    knob.popupDisplay.reset();
}

} // namespace orbel
