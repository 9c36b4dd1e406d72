/*
 * Paints the switch, screen and button faces at fixed pixel sizes. The square keys share drawKey,
 * which returns the face rectangle it used, and icons are placed relative to that rectangle so
 * they sink with a pressed key. Shapes that can light up go through drawLitPath, which puts the
 * glow under the fill. The lane text of the wider switches comes from the pixel font passed in.
 */
#include "SwitchArt.h"

#include "kit/SkinPalette.h"
#include "Shading.h"

namespace
{
const juce::Colour keyFace { 0xff45464b };

// The key body of a 40 x 40 switch; a pressed key sits lower with a darker face.
juce::Rectangle<float> drawKey (juce::Graphics& g, bool pressed)
{
    // The face spans 5 to 35 across and 4 to 34 down, which leaves more room below for the shadow.
    // A pressed face ends at 35.
    auto area = juce::Rectangle<float> (5.0f, 4.0f, 30.0f, 30.0f);
    if (pressed)
        area = area.translated (0.0f, 1.0f);

    juce::Path body;
    body.addRoundedRectangle (area, 6.0f);
    // The pressed key gets a fainter, tighter shadow that drops 1 pixel instead of 3, so it looks
    // closer to the panel.
    Shading::shadow (g, body, pressed ? 0.45f : 0.6f, pressed ? 3 : 5, { 1, pressed ? 1 : 3 });
    Shading::raisedFace (g, area, 6.0f, pressed ? keyFace.darker (0.25f) : keyFace, 1.5f);
    // Callers need the moved rectangle: its centre is (20, 19) at rest and (20, 20) when pressed.
    return area;
}

// Draws an icon in one of two states. The glow must come first because it is a blurred copy of the
// whole path and would otherwise wash over the fill.
void drawLitPath (juce::Graphics& g, const juce::Path& path, juce::Colour colour, bool lit)
{
    if (lit)
        Shading::glow (g, path, colour.withAlpha (0.7f), 5);
    g.setColour (lit ? colour : orbel::SkinPalette::iconDim.brighter (0.2f));
    g.fillPath (path);
}
} // namespace

juce::Image SwitchArt::lampKey (bool on)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    const auto key = drawKey (g, on);

    const auto c = key.getCentre();
    juce::Path lamp;
    lamp.addEllipse (c.x - 5.5f, c.y - 5.5f, 11.0f, 11.0f);
    // The well is 1.5 pixels larger than the lamp on each side, so a dark rim stays visible around
    // the 11 pixel disc.
    Shading::well (g, lamp.getBounds().expanded (1.5f), 6.0f, orbel::SkinPalette::well, 1.0f);
    drawLitPath (g, lamp, orbel::SkinPalette::accent, on);
    if (on)
    {
        // A small highlight up and left of the centre, matching the direction of the light on the
        // key.
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.fillEllipse (c.x - 3.0f, c.y - 3.5f, 3.0f, 2.5f);
    }
    return image;
}

juce::Image SwitchArt::syncKey (bool on)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    const auto key = drawKey (g, on);
    const auto c = key.getCentre();

    // A quaver: tilted head, stem and flag.
    juce::Path note;
    note.addEllipse (-4.5f, -3.2f, 9.0f, 6.4f);
    // The head is built around the origin so that the rotation turns it about its own centre. The
    // angle is about 26 degrees anticlockwise, which lifts the end next to the stem; the move to
    // its place comes last.
    note.applyTransform (juce::AffineTransform::rotation (-0.45f).translated (c.x - 3.0f, c.y + 6.0f));
    note.addRectangle (c.x + 0.2f, c.y - 10.0f, 2.4f, 16.5f);
    juce::Path flag;
    flag.startNewSubPath (c.x + 0.2f, c.y - 10.0f);
    // The first curve runs down the outer side of the flag and the second returns along the inner
    // side to the right edge of the stem, 2.4 pixels from where the flag began.
    flag.cubicTo (c.x + 3.0f, c.y - 6.0f, c.x + 9.5f, c.y - 5.0f, c.x + 6.5f, c.y + 2.0f);
    flag.cubicTo (c.x + 7.2f, c.y - 3.5f, c.x + 4.0f, c.y - 4.5f, c.x + 2.6f, c.y - 5.5f);
    flag.closeSubPath();
    note.addPath (flag);
    drawLitPath (g, note, orbel::SkinPalette::accent, on);
    return image;
}

juce::Image SwitchArt::filterKey (bool highPass)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    const auto key = drawKey (g, false);

    // Response curve: flat pass band, a resonance bump, then the slope down.
    const auto a = key.reduced (6.0f, 8.0f);
    juce::Path curve;
    curve.startNewSubPath (a.getX(), a.getY() + 7.0f);
    curve.lineTo (a.getX() + a.getWidth() * 0.36f, a.getY() + 7.0f);
    curve.cubicTo (a.getX() + a.getWidth() * 0.52f, a.getY() + 7.0f, a.getX() + a.getWidth() * 0.54f,
                   a.getY() - 1.0f, a.getX() + a.getWidth() * 0.62f, a.getY() + 1.0f);
    curve.cubicTo (a.getX() + a.getWidth() * 0.72f, a.getY() + 3.0f, a.getX() + a.getWidth() * 0.78f,
                   a.getBottom() - 2.0f, a.getRight(), a.getBottom());
    if (highPass)
        curve.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, a.getCentreX(), 0.0f));

    juce::Path stroke;
    // The line is turned into a filled outline because drawLitPath fills its path; the glow then
    // follows the stroke and not the area under the curve.
    juce::PathStrokeType (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (stroke, curve);
    drawLitPath (g, stroke, orbel::SkinPalette::yellow, true);
    return image;
}

juce::Image SwitchArt::lfoShape (int number)
{
    juce::Image image (juce::Image::ARGB, 72, 72, true);
    juce::Graphics g (image);

    const auto screen = juce::Rectangle<float> (2.0f, 2.0f, 68.0f, 68.0f);
    Shading::well (g, screen, 9.0f, orbel::SkinPalette::screen, 2.0f);

    // Faint grid: centre line and quarter marks.
    const auto plot = screen.reduced (12.0f, 16.0f);
    g.setColour (orbel::SkinPalette::green.withAlpha (0.12f));
    g.fillRect (juce::Rectangle<float> (screen.getX() + 5.0f, plot.getCentreY() - 0.5f, screen.getWidth() - 10.0f, 1.0f));
    for (int i = 1; i < 4; ++i)
        g.fillRect (juce::Rectangle<float> (plot.getX() + plot.getWidth() * (float) i / 4.0f - 0.5f,
                                            screen.getY() + 6.0f, 1.0f, screen.getHeight() - 12.0f));

    juce::Path shape;
    auto px = [&] (float t) { return plot.getX() + t * plot.getWidth(); };
    // Image y grows downward, so the value is subtracted: 1 maps to 18, 0 to 36 and -1 to 54.
    auto py = [&] (float v) { return plot.getCentreY() - v * plot.getHeight() * 0.5f; };
    // Each case traces one cycle with t from 0 to 1. Numbers outside 1 to 5 take the default, the
    // rising ramp.
    switch (number)
    {
        case 1:
            shape.startNewSubPath (px (0.0f), py (0.0f));
            for (int i = 1; i <= 64; ++i)
            {
                const auto t = (float) i / 64.0f;
                shape.lineTo (px (t), py (std::sin (t * juce::MathConstants<float>::twoPi)));
            }
            break;
        case 2:
            shape.startNewSubPath (px (0.0f), py (0.0f));
            shape.lineTo (px (0.25f), py (1.0f));
            shape.lineTo (px (0.75f), py (-1.0f));
            shape.lineTo (px (1.0f), py (0.0f));
            break;
        case 3:
            shape.startNewSubPath (px (0.0f), py (1.0f));
            shape.lineTo (px (0.5f), py (1.0f));
            shape.lineTo (px (0.5f), py (-1.0f));
            shape.lineTo (px (1.0f), py (-1.0f));
            break;
        case 4:
        {
            // Held random levels; a fixed pattern so the picture never changes.
            const float levels[] = { 0.35f, -0.7f, 0.9f, -0.15f, 0.6f, -0.95f };
            shape.startNewSubPath (px (0.0f), py (levels[0]));
            for (int i = 0; i < 6; ++i)
            {
                // The first level is where the path starts, so the vertical jump is needed just
                // from the second one on.
                if (i > 0)
                    shape.lineTo (px ((float) i / 6.0f), py (levels[i]));
                shape.lineTo (px ((float) (i + 1) / 6.0f), py (levels[i]));
            }
            break;
        }
        case 5:
            shape.startNewSubPath (px (0.0f), py (1.0f));
            shape.lineTo (px (1.0f), py (-1.0f));
            // The closing vertical line shows the jump at which the next cycle begins.
            shape.lineTo (px (1.0f), py (1.0f));
            break;
        default:
            shape.startNewSubPath (px (0.0f), py (-1.0f));
            shape.lineTo (px (1.0f), py (1.0f));
            shape.lineTo (px (1.0f), py (-1.0f));
            break;
    }

    juce::Path stroke;
    // Mitred joins keep the corners of the square and ramp shapes sharp.
    juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::square)
        .createStrokedPath (stroke, shape);
    Shading::glow (g, stroke, orbel::SkinPalette::green.withAlpha (0.8f), 6);
    g.setColour (orbel::SkinPalette::green.brighter (0.3f));
    g.fillPath (stroke);

    // Glass: a faint sheen over the top half.
    juce::Path glass;
    glass.addRoundedRectangle (screen.reduced (2.0f), 7.0f);
    // The sheen goes on last so that it lies over the glowing line as glass would; it fades out at
    // the middle of the screen.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.07f), 0.0f, screen.getY(),
                                             juce::Colours::transparentWhite, 0.0f, screen.getCentreY(), false));
    g.fillPath (glass);
    return image;
}

juce::Image SwitchArt::sequencerPower (const PixelFont& font, bool on)
{
    juce::Image image (juce::Image::ARGB, 70, 40, true);
    juce::Graphics g (image);

    auto area = juce::Rectangle<float> (3.0f, 4.0f, 64.0f, 30.0f);
    if (on)
        area = area.translated (0.0f, 1.0f);
    juce::Path body;
    body.addRoundedRectangle (area, 8.0f);
    Shading::shadow (g, body, 0.6f, on ? 3 : 5, { 1, on ? 1 : 3 });
    Shading::raisedFace (g, area, 8.0f, on ? keyFace.darker (0.25f) : keyFace, 1.5f);

    juce::Path lamp;
    lamp.addEllipse (area.getX() + 8.0f, area.getCentreY() - 4.0f, 8.0f, 8.0f);
    Shading::well (g, lamp.getBounds().expanded (1.5f), 5.0f, orbel::SkinPalette::well, 1.0f);
    drawLitPath (g, lamp, orbel::SkinPalette::accent, on);

    g.setColour (on ? orbel::SkinPalette::caption.brighter (0.4f) : orbel::SkinPalette::caption.withAlpha (0.8f));
    // Cutting 20 pixels off the left clears the lamp, whose well ends 17.5 pixels in, and centres
    // the text in the 40 pixels that remain.
    font.drawCentred (g, "SEQ", area.withTrimmedLeft (20.0f).withTrimmedRight (4.0f), 2.0f);
    return image;
}

juce::Image SwitchArt::editorButton (const PixelFont& font, bool pressed)
{
    juce::Image image (juce::Image::ARGB, 140, 40, true);
    juce::Graphics g (image);

    const auto area = juce::Rectangle<float> (2.0f, 2.0f, 136.0f, 36.0f);
    Shading::raisedFace (g, area, 8.0f, pressed ? juce::Colour (0xff4a4a4a) : juce::Colour (0xff565656), 3.0f);
    g.setColour (pressed ? orbel::SkinPalette::accent : orbel::SkinPalette::caption);
    // The text moves down a pixel when pressed, while the face stays where it is.
    font.drawCentred (g, "EDITOR", area.translated (0.0f, pressed ? 1.0f : 0.0f), 2.0f);
    return image;
}
