/*
 * Draws the three large skin pictures from shapes and gradients, with colours from the palette and
 * the helpers in Shading. The background is laid out in window units under a 2x transform and
 * built back to front: base colour, top bar, then one panel for each row of the section table. The
 * cover and the waveform box use no transform, so their numbers are stored pixels, two to a window
 * unit. Each function returns a new image and keeps nothing between calls, so their order doesn't
 * matter.
 */
#include "PanelArt.h"

#include "kit/SkinPalette.h"
#include "Shading.h"

namespace
{
constexpr float storedScale = 2.0f;  // pictures are stored at twice their drawn size
constexpr float topBarHeight = 46.0f;

// Neighbouring sections leave a gap of 4 units: the first ends at 8 + 366 = 374 and the second
// starts at 378. Mockup positions its knobs and captions with numbers of its own, so moving a
// section means changing them there too.
struct Section
{
    juce::Rectangle<float> bounds;  // design coordinates of the 750 x 452 window
    float headerHeight;
    juce::Colour colour;
};

// Panels behind the section titles and controls of the main panel.
const Section sections[] = {
    { { 8.0f, 52.0f, 366.0f, 128.0f }, 28.0f, orbel::SkinPalette::green },     // LFO
    { { 378.0f, 52.0f, 364.0f, 128.0f }, 28.0f, orbel::SkinPalette::blue },    // envelope
    { { 8.0f, 184.0f, 734.0f, 128.0f }, 22.0f, orbel::SkinPalette::grey },     // oscillator
    { { 8.0f, 316.0f, 216.0f, 130.0f }, 28.0f, orbel::SkinPalette::yellow },   // filter
    { { 228.0f, 316.0f, 292.0f, 130.0f }, 28.0f, orbel::SkinPalette::red },    // delay
    { { 524.0f, 316.0f, 218.0f, 130.0f }, 28.0f, orbel::SkinPalette::yellow }, // crusher
};

void drawSection (juce::Graphics& g, const Section& s)
{
    constexpr float corner = 6.0f;
    juce::Path panel;
    panel.addRoundedRectangle (s.bounds, corner);
    Shading::shadow (g, panel, 0.45f, 4, { 1, 2 });

    g.setGradientFill (juce::ColourGradient (orbel::SkinPalette::panelRaised.brighter (0.04f), 0.0f, s.bounds.getY(),
                                             orbel::SkinPalette::panelRaised.darker (0.08f), 0.0f, s.bounds.getBottom(), false));
    g.fillPath (panel);

    // Header band with the section's colour tape along its top edge.
    {
        juce::Graphics::ScopedSaveState save (g);
        // The header is a plain rectangle, and this clip rounds its top corners to match the
        // panel. The clip ends before the outline is stroked, because half of that stroke lies
        // outside the panel and would be cut off.
        g.reduceClipRegion (panel);
        const auto header = s.bounds.withHeight (s.headerHeight);
        g.setColour (orbel::SkinPalette::panelHeader);
        g.fillRect (header);
        g.setColour (s.colour.withMultipliedBrightness (0.9f));
        g.fillRect (header.withHeight (2.0f));
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        // A dark line ends the header and a light one starts right below it, which reads as a
        // groove. For a header from 52 to 80 they cover 79.5 to 80 and 80 to 80.5, one stored
        // pixel each.
        g.fillRect (header.withTop (header.getBottom() - 0.5f).withHeight (0.5f));
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.fillRect (header.withTop (header.getBottom()).withHeight (0.5f));
    }

    // Bevel: light on the top edge, dark outline all round.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (panel, juce::PathStrokeType (0.75f));
}

void drawGrille (juce::Graphics& g, juce::Rectangle<float> area)
{
    // A field of small drilled holes, lit from the top left.
    constexpr float pitch = 4.0f;
    // A hole is drawn only if it fits whole: the 56 x 20 area passed by background() gets 14
    // columns and 5 rows.
    for (float y = area.getY(); y + 2.0f <= area.getBottom(); y += pitch)
        for (float x = area.getX(); x + 2.0f <= area.getRight(); x += pitch)
        {
            // The light dot sits half a unit down and to the right, and the dark hole drawn over
            // it leaves just a thin rim showing.
            g.setColour (juce::Colours::white.withAlpha (0.06f));
            g.fillEllipse (x + 0.5f, y + 0.5f, 2.0f, 2.0f);
            g.setColour (juce::Colours::black.withAlpha (0.8f));
            g.fillEllipse (x, y, 2.0f, 2.0f);
        }
}
} // namespace

juce::Image PanelArt::background()
{
    juce::Image image (juce::Image::ARGB, 1500, 904, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (storedScale));

    g.setColour (orbel::SkinPalette::panel);
    g.fillRect (0.0f, 0.0f, 750.0f, 452.0f);

    // Top bar strip.
    g.setGradientFill (juce::ColourGradient (orbel::SkinPalette::topBar.brighter (0.06f), 0.0f, 0.0f,
                                             orbel::SkinPalette::topBar.darker (0.1f), 0.0f, topBarHeight, false));
    g.fillRect (0.0f, 0.0f, 750.0f, topBarHeight);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillRect (0.0f, topBarHeight, 750.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.fillRect (0.0f, topBarHeight + 1.0f, 750.0f, 0.5f);
    drawGrille (g, { 586.0f, 14.0f, 56.0f, 20.0f });

    for (const auto& s : sections)
        drawSection (g, s);

    return image;
}

juce::Image PanelArt::cover()
{
    juce::Image image (juce::Image::ARGB, 1500, 818, true);
    juce::Graphics g (image);
    // The fill is opaque; Mockup sets the opacity when it draws the cover, so alpha here would
    // thin it twice.
    g.setColour (juce::Colour (0xff141415));
    g.fillAll();
    return image;
}

juce::Image PanelArt::waveformBox()
{
    juce::Image image (juce::Image::ARGB, 164, 166, true);
    juce::Graphics g (image);

    const auto outer = juce::Rectangle<float> (2.0f, 2.0f, 160.0f, 161.0f);
    juce::Path bezel;
    bezel.addRoundedRectangle (outer, 12.0f);
    Shading::shadow (g, bezel, 0.55f, 6, { 2, 4 });
    Shading::raisedFace (g, outer, 12.0f, juce::Colour (0xff3b3c41), 2.0f);

    // Five small lamps along the top, the oscillator's section colour.
    for (int i = 0; i < 5; ++i)
    {
        const auto x = 62.0f + 9.0f * (float) i;
        Shading::well (g, { x, 10.0f, 5.0f, 5.0f }, 2.5f, orbel::SkinPalette::well, 1.0f);
    }

    // Screen exactly where the monitor draws: (12, 26, 142, 120).
    const auto screen = juce::Rectangle<float> (12.0f, 26.0f, 142.0f, 120.0f);
    // The well reaches 3 pixels past the glass on each side and stays visible as a rim.
    Shading::well (g, screen.expanded (3.0f), 8.0f, juce::Colour (0xff161819), 2.0f);
    juce::Path glass;
    glass.addRoundedRectangle (screen, 5.0f);
    g.setColour (orbel::SkinPalette::screen);
    g.fillPath (glass);

    {
        juce::Graphics::ScopedSaveState save (g);
        // Keeps the grid, sheen and inner shadow inside the rounded corners. The last two come
        // after the grid so that they lie over it.
        g.reduceClipRegion (glass);
        // Pixel grid of an old display, faint enough to sit behind the wave.
        g.setColour (orbel::SkinPalette::grey.withAlpha (0.05f));
        for (float x = screen.getX() + 3.0f; x < screen.getRight(); x += 8.0f)
            g.fillRect (x, screen.getY(), 1.0f, screen.getHeight());
        for (float y = screen.getY() + 4.0f; y < screen.getBottom(); y += 8.0f)
            g.fillRect (screen.getX(), y, screen.getWidth(), 1.0f);
        // The grid rows at 30, 38 and so on include 86, and this brighter line from 85.5 to 86.5
        // marks the middle of the screen there.
        g.setColour (orbel::SkinPalette::grey.withAlpha (0.1f));
        g.fillRect (screen.getX(), screen.getCentreY() - 0.5f, screen.getWidth(), 1.0f);
        // Sheen on the glass.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.06f), 0.0f, screen.getY(),
                                                 juce::Colours::transparentWhite, 0.0f, screen.getCentreY(), false));
        g.fillRect (screen);
        Shading::innerShadow (g, glass, 0.9f, 5, { 1, 2 });
    }
    return image;
}
