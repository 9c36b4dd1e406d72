#include "kit/OrbelBubbleKnob.h"

#include "kit/BubbleFade.h"

namespace orbel
{

OrbelKnob::OrbelBubbleKnob::OrbelBubbleKnob (OrbelKnob& owner)
    : knob (owner),
      font (owner.getLookAndFeel().getSliderPopupFont (owner)),
      targetAlpha (owner.bubbleAlpha)
{
    setAlwaysOnTop (true);
    setLookAndFeel (&knob.getLookAndFeel());
    setAlpha (0.0f);
    setVisible (false);
    setInterceptsMouseClicks (false, false);

    if (knob.addPopupsToOwner)
        if (auto* window = knob.ownerWindow.getComponent())
            window->addChildComponent (this);
}

OrbelKnob::OrbelBubbleKnob::~OrbelBubbleKnob()
{
    animator.cancelAllAnimations (false);
    setLookAndFeel (nullptr);
}

void OrbelKnob::OrbelBubbleKnob::update()
{
    // A fade in progress ends at once in its final state (a faded-out bubble is hidden at 0).
    animator.cancelAnimation (this, true);

    text = knob.getTextFromValue (knob.getValue());
    const auto textWidth = font.getStringWidth (text);
    const auto area = knob.getBounds();

    setBounds (area.getX() + (area.getWidth() - (textWidth + horizontalRoom)) / 2,
               area.getBottom() + gapBelowKnob,
               textWidth + horizontalRoom + 1,
               (int) (font.getHeight() * heightFactor) + 3);
    repaint();
}

void OrbelKnob::OrbelBubbleKnob::show()
{
    // The stored alpha is a byte: a bubble faded in to 0.95 reads 242/255, just below, so
    // showing a bubble that is up only cancels its pending hide.
    if (getAlpha() < targetAlpha)
    {
        stopTimer();

        BubbleFade::fadeIn (*this, animator, targetAlpha, fadeMs);
    }
}

void OrbelKnob::OrbelBubbleKnob::fadeOut()
{
    BubbleFade::fadeOut (*this, animator, fadeMs);
}

void OrbelKnob::OrbelBubbleKnob::timerCallback()
{
    stopTimer();
    fadeOut();
}

void OrbelKnob::OrbelBubbleKnob::paint (juce::Graphics& g)
{
    const auto box = juce::Rectangle<float> (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f);

    g.setColour (knob.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle (box, cornerSize);
    g.setColour (knob.findColour (juce::BubbleComponent::outlineColourId));
    g.drawRoundedRectangle (box, cornerSize, 1.0f);

    g.setColour (knob.findColour (juce::TooltipWindow::textColourId, true));
    g.setFont (font);
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}

} // namespace orbel
