/*
 * Composes a still of the whole window by rendering the catalogue's pictures into a map and
 * painting them back to front: background, top bar, knobs and buttons, captions, then the open
 * sequencer over the rest. Positions are in units of a 750 x 452 window, and one scale transform
 * on the graphics context turns them into output pixels. Pictures are found by file name, so the
 * names used here have to match those in the catalogue. The logo and the caption font come from
 * disk instead; if either can't be loaded, the still is drawn without it.
 */
#include "Mockup.h"

#include "kit/KnobStrip.h"

namespace
{
const juce::File openSansBold { "/usr/share/fonts/truetype/open-sans/OpenSans-Bold.ttf" };

// Subscripting a std::map adds an empty image for an unknown name, and drawing an empty image does
// nothing. A misspelt name therefore shows as a gap in the still, not as an error. The insertion
// is also why the operator isn't const.
struct Pictures
{
    std::map<juce::String, juce::Image> byName;

    const juce::Image& operator[] (const juce::String& name) { return byName[name]; }
};

// Copies the frame nearest to value, which has to lie in 0..1, to an 80 x 80 area. Multiplying by
// frameCount - 1 makes 1 select the last frame instead of running past the strip. In a strip of
// 129 frames of 160 pixels, 0.3 gives 38.4, so frame 38, whose top is at y = 6080.
void drawKnob (juce::Graphics& g, const juce::Image& strip, int x, int y, float value)
{
    const auto frame = juce::roundToInt (value * (float) (orbel::KnobStrip::frameCount - 1));
    g.drawImage (strip, x, y, 80, 80, 0, frame * orbel::KnobStrip::frameSize, orbel::KnobStrip::frameSize, orbel::KnobStrip::frameSize);
}

// Draws at half the pixel size: a picture of 42 x 24 covers 21 x 12 window units.
void drawPicture (juce::Graphics& g, const juce::Image& image, float x, float y)
{
    g.drawImage (image, { x, y, (float) image.getWidth() * 0.5f, (float) image.getHeight() * 0.5f });
}

// The two outlines lie side by side along the edge of r, the inner one filling the first unit
// inside it and the outer one the first unit outside. A frame given at x = 253 therefore starts at
// 252.
void drawFrame (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour fill, juce::Colour inner, juce::Colour outer, float corner)
{
    g.setColour (fill);
    g.fillRoundedRectangle (r, corner);
    g.setColour (inner);
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
    g.setColour (outer);
    g.drawRoundedRectangle (r.expanded (0.5f), corner, 1.0f);
}
} // namespace

juce::Image Mockup::render (const ArtCatalogue& catalogue, const juce::File& resources, float scale, bool sequencerOpen)
{
    Pictures pics;
    // Unlike the writing code in main, this loop has no storedInResources test, so pictures that
    // aren't stored can be used here too.
    for (const auto& entry : catalogue.getEntries())
        pics.byName[entry.fileName] = entry.render();

    juce::Font caption;
    bool haveFont = false;
    {
        juce::MemoryBlock data;
        if (openSansBold.loadFileAsData (data))
            if (auto face = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize()))
            {
                caption = juce::Font (face);
                haveFont = true;
            }
    }

    // At scale 2 the image is 1500 x 904, the stored size of the background.
    juce::Image image (juce::Image::ARGB, juce::roundToInt (750 * scale), juce::roundToInt (452 * scale), true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (0xff2c2c2d));
    g.drawImage (pics["background.png"], { 0.0f, 0.0f, 750.0f, 452.0f });

    auto text = [&] (const juce::String& s, juce::Rectangle<float> r, float height, juce::Justification j, juce::Colour c) {
        if (! haveFont)
            return;
        g.setColour (c);
        g.setFont (caption.withHeight (height).withHorizontalScale (0.95f));
        g.drawText (s, r, j, false);
    };

    // Top bar.
    if (auto logo = juce::Drawable::createFromImageFile (resources.getChildFile ("vantrel-logo.svg")))
    {
        logo->replaceColour (juce::Colours::black, juce::Colour (0xffd2d2d2));
        logo->drawWithin (g, { 5.0f, 5.0f, 35.0f, 35.0f }, juce::RectanglePlacement::centred, 1.0f);
    }
    if (haveFont)
    {
        // Drawn without text(), because the title has extra letter spacing and no horizontal
        // squeeze.
        g.setColour (juce::Colour (0xffd2d2d2));
        g.setFont (caption.withHeight (27.0f).withExtraKerningFactor (0.01f));
        g.drawText ("ZAPLING", juce::Rectangle<float> (44.0f, 0.0f, 150.0f, 46.0f), juce::Justification::centredLeft, false);
    }
    const juce::Colour frameFill (0xff232323), frameInner (0xff0a0a0b), frameOuter (juce::Colour (0xff333535).withAlpha (0.7f));
    drawFrame (g, { 253.0f, 9.0f, 322.0f, 29.0f }, frameFill, frameInner, frameOuter, 3.0f);
    drawFrame (g, { 650.0f, 9.0f, 92.0f, 29.0f }, frameFill, frameInner, frameOuter, 3.0f);
    drawPicture (g, pics["prev_off_2x.png"], 255.0f, 10.0f);
    drawPicture (g, pics["next_off_2x.png"], 255.0f, 24.0f);
    text ("Init", { 282.0f, 10.0f, 196.0f, 25.0f }, 14.0f, juce::Justification::centredLeft, juce::Colour (0xffd2d2d2));
    drawPicture (g, pics["save_off_2x.png"], 479.0f, 10.0f);
    drawPicture (g, pics["delete_off_2x.png"], 511.0f, 10.0f);
    drawPicture (g, pics["random_off_2x.png"], 543.0f, 10.0f);
    drawPicture (g, pics["bell_off_2x.png"], 655.0f, 13.0f);
    drawPicture (g, pics["more_off_2x.png"], 685.0f, 13.0f);
    drawPicture (g, pics["bypass_on_2x.png"], 715.0f, 13.0f);
    drawPicture (g, pics[sequencerOpen ? "Seq_Power_On.png" : "Seq_Power_Off.png"], 202.0f, 12.0f);

    // Main panel: knobs at sample values.
    struct K { const char* strip; int x, y; float v; };
    const K knobs[] = { { "knob_green.png", 30, 81, 0.3f }, { "knob_green.png", 284, 81, 0.65f },
                        { "knob_blue.png", 385, 81, 0.1f }, { "knob_blue.png", 472, 81, 0.45f },
                        { "knob_blue.png", 559, 81, 0.8f }, { "knob_blue.png", 646, 81, 0.35f },
                        { "knob_grey_bi.png", 30, 203, 0.5f }, { "knob_grey_bi.png", 128, 203, 0.62f },
                        { "knob_grey.png", 226, 203, 0.75f }, { "knob_grey.png", 432, 203, 0.4f },
                        { "knob_grey.png", 635, 203, 0.0f }, { "knob_yellow.png", 30, 337, 0.7f },
                        { "knob_yellow.png", 128, 337, 0.25f }, { "knob_red.png", 242, 337, 0.5f },
                        { "knob_red.png", 335, 337, 0.4f }, { "knob_red.png", 428, 337, 0.3f },
                        { "knob_yellow.png", 537, 337, 1.0f }, { "knob_yellow.png", 635, 337, 0.15f } };
    for (const auto& k : knobs)
        drawKnob (g, pics[k.strip], k.x, k.y, k.v);

    drawPicture (g, pics["sync_on.png"], 24.0f, 64.0f);
    drawPicture (g, pics["button_off.png"], 381.0f, 64.0f);
    drawPicture (g, pics["button_on.png"], 559.0f, 254.0f);
    drawPicture (g, pics["lowpass.png"], 25.0f, 320.0f);
    drawPicture (g, pics["sync_off.png"], 238.0f, 320.0f);
    g.drawImage (pics["LFO 1.png"], { 128.0f, 110.0f, 36.0f, 36.0f });
    const juce::Colour boxFill (0xff565656), boxInner (juce::Colour (0xff3a3a3c).darker (0.35f));
    drawFrame (g, { 185.0f, 118.0f, 86.0f, 21.0f }, boxFill, boxInner, juce::Colour (0xff898989).withAlpha (0.47f), 2.0f);
    drawFrame (g, { 542.0f, 210.0f, 55.0f, 21.0f }, boxFill, boxInner, juce::Colour (0xff898989).withAlpha (0.77f), 2.0f);
    if (haveFont)
    {
        g.setColour (juce::Colour (0xffc2ccd5));
        g.setFont (caption.withHeight (12.0f));
        g.drawText ("PITCH", juce::Rectangle<float> (184.0f, 117.0f, 87.0f, 22.0f), juce::Justification::centred, false);
        g.drawText ("-12", juce::Rectangle<float> (541.0f, 209.0f, 56.0f, 22.0f), juce::Justification::centred, false);
    }
    g.drawImage (pics["waveform_box.png"], { 334.0f, 203.0f, 82.0f, 83.0f });
    {
        // A triangle wave as the monitor would draw it.
        juce::Path wave;
        // The screen of the waveform box in window units. PanelArt puts it at (12, 26, 142, 120)
        // in stored pixels; half of that is (6, 13, 71, 60), and adding the box position (334,
        // 203) gives (340, 216).
        const juce::Rectangle<float> m (340.0f, 216.0f, 71.0f, 60.0f);
        wave.startNewSubPath (m.getX() + 4.0f, m.getCentreY());
        wave.lineTo (m.getX() + m.getWidth() * 0.25f, m.getY() + 10.0f);
        wave.lineTo (m.getX() + m.getWidth() * 0.75f, m.getBottom() - 10.0f);
        wave.lineTo (m.getRight() - 4.0f, m.getCentreY());
        // A wide, faint stroke under a thin, bright one makes the line seem to glow, so the bright
        // one has to come second.
        g.setColour (juce::Colour (0xff5db2bf).withAlpha (0.35f));
        g.strokePath (wave, juce::PathStrokeType (4.0f));
        g.setColour (juce::Colour (0xffbfd0e9));
        g.strokePath (wave, juce::PathStrokeType (1.2f));
    }

    // Two locked controls show the lock mark at their top-left corner.
    g.drawImage (pics["lock.png"], { 32.0f, 339.0f, 13.0f, 13.0f });
    // Both marks sit 2 units in from the corner of what they lock: the knob at (30, 337) and the
    // button at (559, 254).
    g.drawImage (pics["lock.png"], { 561.0f, 256.0f, 13.0f, 13.0f });

    const juce::Colour captionColour (0xffb6c2cc);
    struct C { const char* s; float x, y, w, h, size; };
    // Knob captions are centred in boxes that share the knob's centre, so a knob and its caption
    // have to move together. RATE spans 20 to 120, centre 70, and its knob at x = 30 is 80 wide,
    // centre 70 too. These boxes start 73 units below the knob's top: 81 gives 154, 203 gives 276
    // and 337 gives 410.
    const C captions[] = { { "LFO", 14, 58, 360, 24, 15.5f }, { "ENVELOPE", 376, 58, 360, 24, 15.5f },
                           { "OSCILLATOR", 0, 182, 750, 24, 15.5f }, { "FILTER", 13, 315, 214, 24, 15.5f },
                           { "DELAY", 229, 315, 293, 24, 15.5f }, { "CRUSHER", 521, 315, 214, 24, 15.5f },
                           { "RATE", 20, 154, 100, 22, 13.5f }, { "WAVE", 118, 154, 56, 22, 13.5f },
                           { "DESTINATION", 174, 154, 107, 22, 13.5f }, { "AMOUNT", 274, 154, 100, 22, 13.5f },
                           { "ATTACK", 375, 154, 100, 22, 13.5f }, { "DECAY", 462, 154, 100, 22, 13.5f },
                           { "SUSTAIN", 549, 154, 100, 22, 13.5f }, { "RELEASE", 636, 154, 100, 22, 13.5f },
                           { "FINE TUNE", 15, 276, 110, 22, 13.5f }, { "TUNE", 118, 276, 100, 22, 13.5f },
                           { "VOLUME", 216, 276, 100, 22, 13.5f }, { "SUB OSC", 422, 276, 100, 22, 13.5f },
                           { "GLIDE", 625, 276, 100, 22, 13.5f }, { "OCT", 541, 187, 56, 22, 13.5f },
                           { "POLY", 549, 276, 40, 22, 13.5f }, { "WAVEFORM", 0, 286, 750, 24, 13.5f },
                           { "CUTOFF", 20, 410, 100, 22, 13.5f }, { "RESONANCE", 118, 410, 100, 22, 13.5f },
                           { "TIME", 232, 410, 100, 22, 13.5f }, { "FEEDBACK", 325, 410, 100, 22, 13.5f },
                           { "WET", 418, 410, 100, 22, 13.5f }, { "BITS", 527, 410, 100, 22, 13.5f },
                           { "DOWNSAMPLE", 625, 410, 100, 22, 13.5f } };
    for (const auto& c : captions)
        text (c.s, { c.x, c.y, c.w, c.h }, c.size, juce::Justification::centred, captionColour);
    text ("VOLUME", { 398.0f, 62.0f, 50.0f, 22.0f }, 11.5f, juce::Justification::centredLeft, captionColour);

    if (sequencerOpen)
    {
        // Pictures are composited at the context's current opacity, which lets the main panel show
        // through the opaque cover. Without the reset to 1 the sequencer panel would come out
        // faint as well.
        g.setOpacity (0.7f);
        g.drawImage (pics["BackgroundCover.png"], { 0.0f, 42.0f, 750.0f, 409.0f });
        g.setOpacity (1.0f);
        g.saveState();
        // Until restoreState(), positions are relative to the sequencer panel's corner at (140,
        // 68). The translation combines with the scale already set, so it is in window units.
        g.addTransform (juce::AffineTransform::translation (140.0f, 68.0f));
        g.drawImage (pics["Seq_Background.png"], { 0.0f, 0.0f, 473.0f, 305.0f });
        if (haveFont)
        {
            g.setColour (juce::Colours::white);
            g.setFont (caption.withHeight (14.0f));
            g.drawText ("1/16", juce::Rectangle<float> (372.0f, 23.0f, 60.0f, 15.0f), juce::Justification::centred, false);
        }
        // The lane names are also the stems of the button files, so "Res." asks for "Res. On.png",
        // dot included. The test r % 3 == 0 shows lanes 0, 3 and 6 as on.
        const char* lanes[] = { "Pitch", "Volume", "Cutoff", "Res.", "Wave", "S.rate", "Glide" };
        for (int r = 0; r < 7; ++r)
        {
            const auto y = 63.0f + 32.0f * (float) r;
            drawPicture (g, pics[juce::String (lanes[r]) + (r % 3 == 0 ? " On.png" : " Off.png")], 48.0f, y);
            drawPicture (g, pics["Random Off.png"], 410.0f, y);
            // Steps are 36 units apart. The last one starts at 119 + 7 * 36 = 371 and its 32-unit
            // box ends at 403, clear of the picture at 410.
            for (int k = 0; k < 8; ++k)
            {
                if (haveFont)
                {
                    g.setColour (juce::Colours::white);
                    g.setFont (caption.withHeight (12.0f));
                    // Same order and length as lanes; a new lane needs an entry in both and a
                    // higher loop limit.
                    const juce::String values[] = { "+12", "100%", "64%", "0%", "Sqr", "1x", "0%" };
                    g.drawText (values[r], juce::Rectangle<float> (119.0f + 36.0f * (float) k, 60.0f + 32.0f * (float) r, 32.0f, 25.0f),
                                juce::Justification::centred, false);
                }
            }
        }
        for (int k = 0; k < 8; ++k)
            drawPicture (g, pics[k == 2 ? "Seq On.png" : "Seq Off.png"], 119.0f + 36.0f * (float) k, 51.0f);
        g.restoreState();
    }
    return image;
}
