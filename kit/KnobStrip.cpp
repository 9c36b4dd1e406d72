#include "kit/KnobStrip.h"

#include "kit/SkinPalette.h"

namespace orbel
{

namespace
{
constexpr float sweep = juce::MathConstants<float>::pi * 0.75f;  // the scale spans -135 to +135 degrees
constexpr int lampCount = 24;                                    // lamps on the scale; 12 each side of the top
constexpr float lampGapRadians = 0.055f;                         // dark gap between two lamps

struct Geometry
{
    float ringRadius, ringWidth, capRadius;
};

Geometry geometryFor (bool small)
{
    // Pixels of the 160 x 160 frame. The small knob sits in the same frame, so both share a centre.
    return small ? Geometry { 47.0f, 8.0f, 33.0f } : Geometry { 59.0f, 9.0f, 42.0f };
}

juce::Path arc (juce::Point<float> c, float radius, float from, float to)
{
    juce::Path p;
    p.addCentredArc (c.x, c.y, radius, radius, 0.0f, from, to, true);
    return p;
}
} // namespace

void KnobStrip::drawFrame (juce::Graphics& g, const Look& look, float value)
{
    const auto geo = geometryFor (look.small);
    const juce::Point<float> c { frameSize * 0.5f, frameSize * 0.5f - 2.0f };
    const auto angle = -sweep + 2.0f * sweep * value;

    // Groove under the lamps.
    const auto groove = arc (c, geo.ringRadius, -sweep - 0.06f, sweep + 0.06f);
    g.setColour (SkinPalette::well);
    g.strokePath (groove, juce::PathStrokeType (geo.ringWidth + 5.0f, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));

    // Lamps: each lit by the share of it that lies between the start and the pointer.
    const auto start = look.bipolar ? 0.0f : -sweep;
    const auto lo = juce::jmin (start, angle), hi = juce::jmax (start, angle);
    const auto step = 2.0f * sweep / (float) lampCount;
    juce::Path litPath;
    for (int i = 0; i < lampCount; ++i)
    {
        const auto a0 = -sweep + step * (float) i, a1 = a0 + step;
        const auto lit = juce::jlimit (0.0f, 1.0f, (juce::jmin (hi, a1) - juce::jmax (lo, a0)) / step);
        const auto lamp = arc (c, geo.ringRadius, a0 + lampGapRadians * 0.5f, a1 - lampGapRadians * 0.5f);
        juce::Path stroked;
        juce::PathStrokeType (geo.ringWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createStrokedPath (stroked, lamp);

        g.setColour (look.colour.withMultipliedSaturation (0.35f).withMultipliedBrightness (0.3f));
        g.fillPath (stroked);
        if (lit > 0.0f)
        {
            g.setColour (look.colour.withAlpha (lit));
            g.fillPath (stroked);
            if (lit >= 1.0f)
                litPath.addPath (stroked);
        }
    }
    if (! litPath.isEmpty())
    {
        juce::Graphics::ScopedSaveState save (g);
        g.setColour (look.colour);
        g.fillPath (litPath);
    }

    // Cap: shadow, body, face, rim.
    juce::Path body;
    body.addEllipse (c.x - geo.capRadius, c.y - geo.capRadius, geo.capRadius * 2.0f, geo.capRadius * 2.0f);
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 9, { 3, 6 }).drawForPath (g, body);

    const auto k = geo.capRadius * 0.75f;
    g.setGradientFill (juce::ColourGradient (SkinPalette::capTop, 0.0f, c.y - k, SkinPalette::capBottom,
                                             0.0f, c.y + k, false));
    g.fillPath (body);

    const auto faceRadius = geo.capRadius - 5.0f;
    juce::Path face;
    face.addEllipse (c.x - faceRadius, c.y - faceRadius, faceRadius * 2.0f, faceRadius * 2.0f);
    g.setGradientFill (juce::ColourGradient (SkinPalette::capTop.darker (0.12f), 0.0f, c.y - k,
                                             SkinPalette::capBottom.brighter (0.25f), 0.0f, c.y + k, false));
    g.fillPath (face);

    // Light on the upper-left rim of the body and on the lower-right rim of the face.
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.strokePath (arc (c, geo.capRadius - 1.0f, -2.2f, 0.6f),
                  juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.strokePath (arc (c, faceRadius, 0.9f, 3.7f),
                  juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (SkinPalette::edgeDark);
    g.strokePath (body, juce::PathStrokeType (1.5f));

    // Pointer, in the section colour.
    const auto dir = juce::Point<float> (std::sin (angle), -std::cos (angle));
    juce::Path pointer;
    pointer.startNewSubPath (c + dir * (faceRadius * 0.38f));
    pointer.lineTo (c + dir * (faceRadius - 4.0f));
    juce::Path pointerStroke;
    juce::PathStrokeType (look.small ? 5.0f : 6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (pointerStroke, pointer);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillPath (pointerStroke, juce::AffineTransform::translation (0.8f, 1.4f));
    g.setColour (look.colour.brighter (0.1f));
    g.fillPath (pointerStroke);

    // Marks at the ends of the scale, and at the top for a bipolar knob.
    const auto markRadius = geo.ringRadius + geo.ringWidth * 0.5f + 4.5f;
    g.setColour (SkinPalette::caption.withAlpha (0.55f));
    auto dot = [&] (float a, float r) {
        const auto p = c + juce::Point<float> (std::sin (a), -std::cos (a)) * markRadius;
        g.fillEllipse (p.x - r, p.y - r, r * 2.0f, r * 2.0f);
    };
    dot (-sweep, 2.0f);
    dot (sweep, 2.0f);
    if (look.bipolar)
        dot (0.0f, 2.0f);
}

const std::array<KnobStrip::Named, KnobStrip::numStrips>& KnobStrip::getStrips()
{
    static const std::array<Named, numStrips> strips { {
        { "knob_grey_bi.png", { SkinPalette::grey, true, false } },
        { "knob_green.png", { SkinPalette::green, false, false } },
        { "knob_blue.png", { SkinPalette::blue, false, false } },
        { "knob_grey.png", { SkinPalette::grey, false, false } },
        { "knob_yellow.png", { SkinPalette::yellow, false, false } },
        { "knob_red.png", { SkinPalette::red, false, false } },
        { "knob_blue_small.png", { SkinPalette::blue, false, true } },
        { "knob_blue_small_bi.png", { SkinPalette::blue, true, true } },
    } };

    return strips;
}

bool KnobStrip::findLook (const juce::String& name, Look& look)
{
    for (const auto& strip : getStrips())
    {
        if (name == strip.name)
        {
            look = strip.look;
            return true;
        }
    }

    return false;
}

void KnobStrip::drawFrameInStrip (juce::Image& strip, const Look& look, int frame)
{
    const juce::Rectangle<int> area { 0, frame * frameSize, frameSize, frameSize };

    {
        juce::Graphics g (strip);
        g.reduceClipRegion (area);
        g.setOrigin (area.getPosition());
        drawFrame (g, look, (float) frame / (float) (frameCount - 1));
    }

    // Each colour is rounded to what 8 bits per un-premultiplied channel hold, the precision
    // of every other picture of the skin (all decoded from PNG files) and of the strips when
    // they were stored as files: the soft edges keep exactly the pixels they had.
    const juce::Image::BitmapData pixels (strip, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                          juce::Image::BitmapData::readWrite);

    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
        {
            auto& pixel = *reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            pixel.unpremultiply();
            pixel.premultiply();
        }
    }
}

juce::Image KnobStrip::render (const Look& look)
{
    juce::Image strip (juce::Image::ARGB, frameSize, frameSize * frameCount, true);

    for (int frame = 0; frame < frameCount; ++frame)
        drawFrameInStrip (strip, look, frame);

    return strip;
}

} // namespace orbel
