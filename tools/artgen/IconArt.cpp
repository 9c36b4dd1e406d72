/*
 * Draws the top bar icons and the lock marks as images with transparent backgrounds. A top bar
 * icon starts as a path in a 24-unit box, which is then scaled, centred in its image and painted
 * in layers from back to front. The lock is drawn directly in pixels of its 64 x 64 image and uses
 * the same back-to-front method. Sizes, scale and shape are chosen by separate switches over the
 * same icon type, so a new icon has to be considered in each of them.
 */
#include "IconArt.h"

#include "kit/SkinPalette.h"
#include "Shading.h"

namespace
{
// Turns a line into the outline of its stroke, so that it can be filled, transformed and shadowed
// like a solid shape.
juce::Path stroked (const juce::Path& p, float width, juce::PathStrokeType::EndCapStyle cap = juce::PathStrokeType::rounded)
{
    juce::Path out;
    juce::PathStrokeType (width, juce::PathStrokeType::curved, cap).createStrokedPath (out, p);
    return out;
}

// Icon shapes in a 24 x 24 box; holes are cut with the even-odd rule.
juce::Path shapeFor (IconArt::TopBarIcon icon)
{
    using I = IconArt::TopBarIcon;
    juce::Path p;
    switch (icon)
    {
        case I::previous:
            // y grows downwards, so the apex at 6.5 above a base at 17 points up. The next icon is
            // the reverse and points down.
            p.addTriangle (12.0f, 6.5f, 20.5f, 17.0f, 3.5f, 17.0f);
            break;
        case I::next:
            p.addTriangle (3.5f, 7.0f, 20.5f, 7.0f, 12.0f, 17.5f);
            break;
        case I::save:
        {
            // Floppy disk: body with a clipped corner, metal shutter and label cut out.
            p.startNewSubPath (4.0f, 5.5f);
            p.quadraticTo (4.0f, 4.0f, 5.5f, 4.0f);
            p.lineTo (16.5f, 4.0f);
            p.lineTo (20.0f, 7.5f);
            p.lineTo (20.0f, 18.5f);
            p.quadraticTo (20.0f, 20.0f, 18.5f, 20.0f);
            p.lineTo (5.5f, 20.0f);
            p.quadraticTo (4.0f, 20.0f, 4.0f, 18.5f);
            p.closeSubPath();
            // The shutter opening starts on the disk's top edge at y 4 and ends at 9; under the
            // even-odd rule it lies inside two outlines and becomes a hole.
            p.addRectangle (7.5f, 4.0f, 8.0f, 5.0f);
            p.addRoundedRectangle (7.0f, 12.0f, 10.0f, 8.0f, 1.0f);
            p.setUsingNonZeroWinding (false);
            juce::Path tab;
            // This tab lies wholly inside the shutter opening. It is the third outline around its
            // points, an odd number, so it is filled again.
            tab.addRectangle (12.5f, 5.0f, 2.0f, 3.0f);
            p.addPath (tab);
            break;
        }
        case I::remove:
        {
            // Bin: lid with handle, body with three slots.
            p.addRoundedRectangle (4.0f, 6.0f, 16.0f, 2.5f, 1.0f);
            p.addRoundedRectangle (9.5f, 3.5f, 5.0f, 3.0f, 1.0f);
            juce::Path body;
            body.startNewSubPath (5.5f, 9.5f);
            body.lineTo (18.5f, 9.5f);
            body.lineTo (17.3f, 19.5f);
            body.quadraticTo (17.1f, 20.8f, 15.8f, 20.8f);
            body.lineTo (8.2f, 20.8f);
            body.quadraticTo (6.9f, 20.8f, 6.7f, 19.5f);
            body.closeSubPath();
            for (float x : { 8.9f, 11.3f, 13.7f })
                body.addRoundedRectangle (x, 11.5f, 1.4f, 7.2f, 0.7f);
            body.setUsingNonZeroWinding (false);
            p.addPath (body);
            break;
        }
        case I::randomize:
        {
            // Die showing five.
            p.addRoundedRectangle (4.0f, 4.0f, 16.0f, 16.0f, 3.5f);
            // An ellipse is given by the corner and size of its box, so the radius of 1.6 is taken
            // off the centre. The pips do not overlap, and each becomes a hole in the square.
            for (auto c : { juce::Point<float> (8.0f, 8.0f), { 16.0f, 8.0f }, { 12.0f, 12.0f }, { 8.0f, 16.0f }, { 16.0f, 16.0f } })
                p.addEllipse (c.x - 1.6f, c.y - 1.6f, 3.2f, 3.2f);
            p.setUsingNonZeroWinding (false);
            break;
        }
        case I::bell:
            p.startNewSubPath (12.0f, 3.5f);
            p.cubicTo (16.5f, 3.5f, 17.5f, 7.5f, 17.5f, 10.5f);
            p.lineTo (17.5f, 14.0f);
            p.lineTo (20.0f, 17.0f);
            p.lineTo (4.0f, 17.0f);
            p.lineTo (6.5f, 14.0f);
            p.lineTo (6.5f, 10.5f);
            p.cubicTo (6.5f, 7.5f, 7.5f, 3.5f, 12.0f, 3.5f);
            p.closeSubPath();
            // The clapper starts at 17.5, half a unit below the bell's rim, which leaves a thin
            // gap between them.
            p.addEllipse (9.5f, 17.5f, 5.0f, 4.0f);
            // The knob overlaps the top of the dome between y 3.5 and 4.5. This icon keeps the
            // default winding rule; even-odd would punch a hole there.
            p.addEllipse (11.0f, 2.0f, 2.0f, 2.5f);
            break;
        case I::more:
            for (float y : { 5.5f, 12.0f, 18.5f })
                p.addEllipse (12.0f - 2.2f, y - 2.2f, 4.4f, 4.4f);
            break;
        case I::power:
        {
            juce::Path ring;
            // JUCE measures arc angles clockwise from the top. Running from 0.65 to two pi less
            // 0.65 leaves a gap of 1.3 radians centred at the top, where the bar stands.
            ring.addCentredArc (12.0f, 12.8f, 7.0f, 7.0f, 0.0f, 0.65f, juce::MathConstants<float>::twoPi - 0.65f, true);
            p.addPath (stroked (ring, 2.4f));
            juce::Path bar;
            bar.startNewSubPath (12.0f, 3.5f);
            bar.lineTo (12.0f, 11.5f);
            p.addPath (stroked (bar, 2.4f));
            break;
        }
    }
    return p;
}

juce::Rectangle<int> sizeFor (IconArt::TopBarIcon icon)
{
    using I = IconArt::TopBarIcon;
    switch (icon)
    {
        case I::previous:
        case I::next:
            return { 0, 0, 42, 24 };
        case I::save:
        case I::remove:
        case I::randomize:
            return { 0, 0, 50, 50 };
        case I::bell:
        case I::more:
        case I::power:
            break;
    }
    return { 0, 0, 40, 40 };
}

// Stored pixels per unit of the 24-unit icon box.
float unitFor (IconArt::TopBarIcon icon)
{
    using I = IconArt::TopBarIcon;
    // The scaled box stays inside the image: 24 x 1.65 = 39.6 of 50 pixels, 24 x 1.4 = 33.6 of 40,
    // and exactly 24 for the arrows. Raising a unit may need a larger size in sizeFor.
    switch (icon)
    {
        case I::previous:
        case I::next:
            return 1.0f;
        case I::save:
        case I::remove:
        case I::randomize:
            return 1.65f;
        case I::bell:
        case I::more:
        case I::power:
            break;
    }
    return 1.4f;
}
} // namespace

juce::Image IconArt::topBar (TopBarIcon icon, bool lit)
{
    const auto size = sizeFor (icon);
    juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    juce::Graphics g (image);

    const auto unit = unitFor (icon);
    auto shape = shapeFor (icon);
    // The order matters: the box centre goes to the origin first, so scaling leaves it in place,
    // and the last step moves it to the image centre. With unit 1.65 and 50 pixels, 4 becomes -8,
    // then -13.2, then 11.8.
    shape.applyTransform (juce::AffineTransform::translation (-12.0f, -12.0f)
                              .scaled (unit)
                              .translated ((float) size.getWidth() * 0.5f, (float) size.getHeight() * 0.5f));

    // Flat icon pressed into the bar: a dark edge below, the light face on top.
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    // Drawn first and 1.5 pixels lower, so the face painted last hides it except for a rim below.
    // The glow goes between the two.
    g.fillPath (shape, juce::AffineTransform::translation (0.0f, 1.5f));
    if (lit)
        Shading::glow (g, shape, orbel::SkinPalette::accent.withAlpha (0.55f), 5);
    g.setColour (lit ? orbel::SkinPalette::accent : orbel::SkinPalette::iconIdle);
    g.fillPath (shape);
    return image;
}

juce::Image IconArt::lockMark (bool closed)
{
    juce::Image image (juce::Image::ARGB, 64, 64, true);
    juce::Graphics g (image);

    // Shackle, then the body over its feet; an open lock lifts the shackle and frees its right leg.
    juce::Path shackle;
    // Raises the arch of an open lock by 8 pixels; the ends of the legs are set separately.
    const float lift = closed ? 0.0f : 8.0f;
    // The left foot ends at 32 or, when open, at 30. Both lie below the body's top edge at 28, so
    // the body hides the end.
    shackle.startNewSubPath (20.0f, 32.0f - (closed ? 0.0f : 2.0f));
    shackle.lineTo (20.0f, 21.0f - lift);
    shackle.cubicTo (20.0f, 8.0f - lift, 44.0f, 8.0f - lift, 44.0f, 21.0f - lift);
    // When open the right leg stops at 24 - 8 = 16. Its round cap adds half the stroke width, 4
    // pixels, and reaches 20, clear of the body at 28.
    shackle.lineTo (44.0f, closed ? 32.0f : 24.0f - lift);
    auto shackleShape = stroked (shackle, 8.0f, closed ? juce::PathStrokeType::butt : juce::PathStrokeType::rounded);

    juce::Path body;
    body.addRoundedRectangle (11.0f, 28.0f, 42.0f, 30.0f, 6.0f);
    juce::Path keyhole;
    keyhole.addEllipse (28.0f, 36.0f, 8.0f, 8.0f);
    keyhole.addRoundedRectangle (30.0f, 40.0f, 4.0f, 10.0f, 1.5f);

    // Shackle and body cast their shadow as one shape, beneath both, so neither part darkens the
    // other.
    juce::Path whole (shackleShape);
    whole.addPath (body);
    Shading::shadow (g, whole, 0.7f, 4, { 1, 3 });

    // Dark outline so the mark reads over any knob colour.
    g.setColour (juce::Colour (0xff101012));
    // The strokes are centred on the edges, so 2.5 of the 5 pixels show outside and the fills
    // cover the rest. Both outlines must come before both fills, or the body's dark edge would cut
    // across the legs.
    g.strokePath (shackleShape, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.strokePath (body, juce::PathStrokeType (5.0f));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd9dee2), 0.0f, 6.0f, juce::Colour (0xff9aa3ab), 0.0f, 32.0f, false));
    g.fillPath (shackleShape);
    // The gradient runs from 28 to 58, exactly the body's top and bottom; moving the body means
    // moving these too. This fill comes after the shackle's and covers its feet.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff6f8f9), 0.0f, 28.0f, juce::Colour (0xffc4ccd3), 0.0f, 58.0f, false));
    g.fillPath (body);
    g.setColour (juce::Colour (0xff202124));
    g.fillPath (keyhole);
    return image;
}
