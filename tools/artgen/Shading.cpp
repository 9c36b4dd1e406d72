/*
 * Builds soft shading from JUCE drop shadows, gradients and clipping. Wells call innerShadow,
 * which in turn calls shadow with an inverted shape. The methods change the current colour or fill
 * of the graphics context, so callers set theirs afterwards.
 */
#include "Shading.h"

void Shading::shadow (juce::Graphics& g, const juce::Path& path, float alpha, int radius,
                      juce::Point<int> offset)
{
    juce::DropShadow (juce::Colours::black.withAlpha (alpha), radius, offset).drawForPath (g, path);
}

void Shading::glow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius)
{
    juce::DropShadow (colour, radius, {}).drawForPath (g, path);
}

void Shading::innerShadow (juce::Graphics& g, const juce::Path& path, float alpha, int radius,
                           juce::Point<int> offset)
{
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (path);

    juce::Path ring;
    // The ring is a large rectangle with the path cut out by even-odd filling, so its shadow
    // spills into the hole. The margin keeps the rectangle's outer edge and its blur away from the
    // path: radius 3 gives 17 units.
    ring.addRectangle (path.getBounds().expanded ((float) radius * 3.0f + 8.0f));
    ring.addPath (path);
    ring.setUsingNonZeroWinding (false);
    shadow (g, ring, alpha, radius, offset);
}

void Shading::raisedFace (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour fill,
                          float outline)
{
    juce::Path face;
    face.addRoundedRectangle (area, corner);

    g.setGradientFill (juce::ColourGradient (fill.brighter (0.18f), area.getX(), area.getY(),
                                             fill.darker (0.18f), area.getRight(), area.getBottom(), false));
    g.fillPath (face);

    // Light catches the top edge.
    juce::Path lip;
    lip.addRoundedRectangle (area.reduced (outline), juce::jmax (0.0f, corner - outline));
    {
        juce::Graphics::ScopedSaveState save (g);
        // Clipping to the upper half leaves the bevel off the bottom edge.
        g.reduceClipRegion (area.withHeight (area.getHeight() * 0.5f).toNearestInt());
        g.setColour (juce::Colours::white.withAlpha (0.14f));
        g.strokePath (lip, juce::PathStrokeType (outline));
    }

    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.strokePath (face, juce::PathStrokeType (outline));
}

void Shading::well (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour fill, float scale)
{
    juce::Path hole;
    hole.addRoundedRectangle (area, corner);

    // The lip below the well catches the light.
    juce::Path lip;
    // The lip is the same shape moved down by scale; the hole painted over it leaves just a sliver
    // at the bottom.
    lip.addRoundedRectangle (area.translated (0.0f, scale), corner);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillPath (lip);

    g.setColour (fill);
    g.fillPath (hole);
    // At scale 2 the blur radius is 6 and the offset 2 across, 3 down.
    innerShadow (g, hole, 0.8f, juce::roundToInt (3.0f * scale),
                 { juce::roundToInt (scale), juce::roundToInt (1.5f * scale) });
}
