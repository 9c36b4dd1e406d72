/*
 * Paints the sequencer pictures into fresh transparent images, with no state kept between calls.
 * The panel is laid out in design units and enlarged by a transform, while the lamp, the lane
 * switch and the randomizer are laid out directly in stored pixels. Layers go on back to front,
 * shadows and glows before the shapes that cast them, because each later fill covers what lies
 * under it.
 */
#include "SequencerArt.h"

#include "kit/SkinPalette.h"
#include "Shading.h"

namespace
{
constexpr float storedScale = 2.0f;  // pictures are stored at twice their drawn size

// Panel layout in design coordinates (the panel's own 473 x 305 picture).
constexpr int steps = 8;
constexpr int lanes = 7;
// The last of the eight cells starts at 119 + 7 * 36 = 371 and ends at 403, inside the 473 wide
// panel. Changing the pitch or the step count moves that right edge.
constexpr float firstStepX = 119.0f, stepPitch = 36.0f, stepWidth = 32.0f;
// Seven rows put the last cell at 60 + 6 * 32 = 252, ending at 277 of 305. The pitch leaves 7
// units between cells for the separator lines.
constexpr float firstRowY = 60.0f, rowPitch = 32.0f, cellHeight = 25.0f;
constexpr float lampY = 51.0f, lampHeight = 5.0f;
const juce::Rectangle<float> rateBox { 372.0f, 23.0f, 60.0f, 15.0f };
} // namespace

juce::Image SequencerArt::background (const PixelFont& font)
{
    juce::Image image (juce::Image::ARGB, 946, 610, true);
    juce::Graphics g (image);
    // From here on coordinates are design units: one unit covers two stored pixels, so the 473 x
    // 305 panel fills the 946 x 610 image exactly.
    g.addTransform (juce::AffineTransform::scale (storedScale));

    const auto panel = juce::Rectangle<float> (0.0f, 0.0f, 473.0f, 305.0f);
    juce::Path outline;
    // The outline sits half a unit inside the edge so that its 1 unit wide stroke isn't cut off by
    // the image border.
    outline.addRoundedRectangle (panel.reduced (0.5f), 9.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff323336), 0.0f, 0.0f, juce::Colour (0xff262729), 0.0f, 305.0f, false));
    g.fillPath (outline);

    // Accent tape across the top, as on the main panel's sections.
    {
        // The clip keeps the square-cornered tape inside the rounded outline. The saved state ends
        // with this block, so the strokes below are drawn unclipped.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (outline);
        g.setColour (orbel::SkinPalette::accent.withMultipliedBrightness (0.9f));
        g.fillRect (panel.withHeight (2.5f));
    }
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
    juce::Path edge;
    edge.addRoundedRectangle (panel.reduced (1.5f), 8.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.strokePath (edge, juce::PathStrokeType (1.0f));

    g.setColour (orbel::SkinPalette::caption);
    font.drawText (g, "STEP SEQUENCER", 48.0f, 27.0f, 1.0f);
    g.setColour (orbel::SkinPalette::caption.withAlpha (0.7f));
    font.drawText (g, "RATE", rateBox.getX() - 26.0f, rateBox.getY() + 4.0f, 1.0f);
    Shading::well (g, rateBox, 3.5f, orbel::SkinPalette::well, 0.5f);

    // Step numbers over the lamps, the lamps' slots, then the grid of value cells.
    for (int k = 0; k < steps; ++k)
    {
        const auto x = firstStepX + stepPitch * (float) k;
        // Steps 1 and 5, the first of each group of four, get the stronger caption.
        g.setColour (orbel::SkinPalette::caption.withAlpha (k % 4 == 0 ? 0.75f : 0.4f));
        font.drawCentred (g, juce::String (k + 1), { x, 40.0f, stepWidth, 8.0f }, 1.0f);
        Shading::well (g, { x - 0.5f, lampY - 0.5f, stepWidth + 1.0f, lampHeight + 1.0f }, 2.0f, orbel::SkinPalette::well, 0.5f);
    }

    for (int r = 0; r < lanes; ++r)
    {
        const auto y = firstRowY + rowPitch * (float) r;
        if (r > 0)
        {
            // A dark and a light hairline, each one stored pixel high, form a groove midway
            // between rows. For row 1, y is 92 and the groove starts at 88.5, between the cell
            // ending at 85 and the next at 92.
            g.setColour (juce::Colours::black.withAlpha (0.3f));
            g.fillRect (40.0f, y - 3.5f, 400.0f, 0.5f);
            g.setColour (juce::Colours::white.withAlpha (0.04f));
            g.fillRect (40.0f, y - 3.0f, 400.0f, 0.5f);
        }
        for (int k = 0; k < steps; ++k)
        {
            // Beats of four steps alternate their shade so the bar reads at a glance.
            const auto fill = (k / 4) % 2 == 0 ? juce::Colour (0xff15171a) : juce::Colour (0xff1c1f23);
            Shading::well (g, { firstStepX + stepPitch * (float) k, y, stepWidth, cellHeight }, 3.0f, fill, 0.5f);
        }
    }
    return image;
}

juce::Image SequencerArt::lamp (bool on)
{
    // At half size this is 32 x 5 units, which matches stepWidth and lampHeight of the panel.
    juce::Image image (juce::Image::ARGB, 64, 10, true);
    juce::Graphics g (image);
    const auto area = juce::Rectangle<float> (1.0f, 1.0f, 62.0f, 8.0f);
    juce::Path p;
    p.addRoundedRectangle (area, 3.0f);
    if (on)
    {
        Shading::glow (g, p, orbel::SkinPalette::accent.withAlpha (0.8f), 3);
        g.setGradientFill (juce::ColourGradient (orbel::SkinPalette::accent.brighter (0.5f), 0.0f, 1.0f, orbel::SkinPalette::accent, 0.0f, 9.0f, false));
    }
    else
    {
        g.setColour (orbel::SkinPalette::accent.withMultipliedSaturation (0.4f).withMultipliedBrightness (0.22f));
    }
    g.fillPath (p);
    return image;
}

juce::Image SequencerArt::laneSwitch (const PixelFont& font, const juce::String& name, int width, bool on)
{
    juce::Image image (juce::Image::ARGB, width, 38, true);
    juce::Graphics g (image);

    // The margin is 2 pixels at the top and sides and 3 below, where the shadow falls. The width
    // must exceed 4 for a face to remain.
    auto area = juce::Rectangle<float> (2.0f, 2.0f, (float) width - 4.0f, 33.0f);
    juce::Path body;
    body.addRoundedRectangle (area, 7.0f);
    Shading::shadow (g, body, 0.5f, 2, { 0, 2 });
    if (on)
    {
        Shading::raisedFace (g, area, 7.0f, orbel::SkinPalette::accent.withMultipliedBrightness (0.85f), 1.5f);
        // The text colour is set after the face, since raisedFace leaves its own colour in the
        // graphics context.
        g.setColour (juce::Colour (0xff0d1c1e));
    }
    else
    {
        Shading::raisedFace (g, area, 7.0f, juce::Colour (0xff43444a), 1.5f);
        g.setColour (orbel::SkinPalette::caption.withAlpha (0.9f));
    }
    font.drawCentred (g, name, area, 2.0f);
    return image;
}

juce::Image SequencerArt::randomKey (bool pressed)
{
    juce::Image image (juce::Image::ARGB, 42, 38, true);
    juce::Graphics g (image);

    auto area = juce::Rectangle<float> (2.0f, 2.0f, 38.0f, 33.0f);
    juce::Path body;
    body.addRoundedRectangle (area, 7.0f);
    Shading::shadow (g, body, 0.5f, 2, { 0, 2 });
    Shading::raisedFace (g, area, 7.0f, pressed ? juce::Colour (0xff333438) : juce::Colour (0xff404146), 1.5f);

    // A die showing five.
    const auto c = area.getCentre();
    juce::Path die;
    die.addRoundedRectangle (c.x - 10.0f, c.y - 10.0f, 20.0f, 20.0f, 4.0f);
    for (auto p : { juce::Point<float> (-5.0f, -5.0f), { 5.0f, -5.0f }, { 0.0f, 0.0f }, { -5.0f, 5.0f }, { 5.0f, 5.0f } })
        die.addEllipse (c.x + p.x - 2.0f, c.y + p.y - 2.0f, 4.0f, 4.0f);
    // With even-odd filling the pips, which lie inside the die's outline, become holes and the key
    // face shows through them.
    die.setUsingNonZeroWinding (false);
    if (pressed)
        Shading::glow (g, die, orbel::SkinPalette::accent.withAlpha (0.6f), 4);
    g.setColour (pressed ? orbel::SkinPalette::accent : orbel::SkinPalette::iconIdle);
    g.fillPath (die);
    return image;
}
