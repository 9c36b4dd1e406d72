#include "kit/OrbelLabel.h"

OrbelLabel::~OrbelLabel()
{
    // The handler may hold captures that refer to the label's owner: drop it first.
    clickHandler = nullptr;
}

void OrbelLabel::mouseEnter (const juce::MouseEvent&)
{
    // A handler removed since the last visit gives the normal cursor back.
    setMouseCursor (clickHandler ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void OrbelLabel::mouseDown (const juce::MouseEvent&)
{
    // Copied first: the handler may replace itself or delete the label.
    if (auto handler = clickHandler)
        handler();
}
