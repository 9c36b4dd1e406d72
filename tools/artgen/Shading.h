#pragma once

#include <juce_graphics/juce_graphics.h>

// Small drawing recipes shared by the pictures: soft shadows, glows, raised faces and wells,
// all lit from the top left.
class Shading
{
public:
    // A blurred shadow of the path, offset toward the bottom right.
    static void shadow (juce::Graphics& g, const juce::Path& path, float alpha, int radius,
                        juce::Point<int> offset);

    // A blurred halo of the path in the given colour (for lit lamps and strokes).
    static void glow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius);

    // Shadow inside the path, cast by its top-left edge.
    static void innerShadow (juce::Graphics& g, const juce::Path& path, float alpha, int radius,
                             juce::Point<int> offset);

    // A raised rounded face: gradient from top-left light to bottom-right shade, a thin light
    // bevel along the top, a dark outline.
    static void raisedFace (juce::Graphics& g, juce::Rectangle<float> area, float corner,
                            juce::Colour fill, float outline = 1.0f);

    // A recessed rounded well: dark fill, shadow inside its top-left edge, a faint light lip at
    // its bottom edge.
    static void well (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour fill,
                      float scale = 1.0f);
};
