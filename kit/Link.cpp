/*
 * Draws the line and its dot at fixed insets from the edges, so the shape stretches with the
 * component.
 */
#include "kit/Link.h"

Link::Link() = default;

Link::~Link() = default;

void Link::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (juce::Colour (lineColour));

    juce::Path path;
    // At height 20 this is (4, 17).
    path.startNewSubPath (4.0f, h - 3.0f);
    path.lineTo (4.0f, 2.0f);
    path.lineTo (w - 2.0f, 2.0f);
    g.strokePath (path, juce::PathStrokeType (lineThickness));

    // Centred on the start of the line
    g.fillEllipse (2.0f, h - 5.0f, dotDiameter, dotDiameter);
}
