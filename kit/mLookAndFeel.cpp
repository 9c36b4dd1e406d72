/*
 * Draws tool buttons, text buttons and linear sliders with JUCE, and supplies the fonts and menu
 * placement that go with them. One button-text path serves two cases: a text containing "WEB_"
 * selects an icon built from the button's current size, and any other text is drawn as a single
 * fitted line. Fonts made here carry only a height, so their face is settled separately, in
 * getTypefaceForFont. No state is kept between calls; each drawing starts from the component's
 * size, colours and enabled state.
 */
#include "kit/mLookAndFeel.h"

namespace
{
// Height in pixels of the fonts that name no typeface.
constexpr float kSmallFontHeight = 14.0f;
// Stroke width of the tool-button icons, in pixels.
constexpr float kIconLineWidth = 2.0f;

// A polyline through the given points.
juce::Path polyline (std::initializer_list<juce::Point<float>> points)
{
    juce::Path path;
    bool first = true;

    // The first point opens the sub-path and the others extend it. The path is never closed, so
    // stroking it gives a line with two loose ends; an empty list gives an empty path.
    for (auto p : points)
    {
        if (first)
            path.startNewSubPath (p);
        else
            path.lineTo (p);

        first = false;
    }

    return path;
}
} // namespace

// The requested font's name and style play no part while a pixel typeface is available, so even a
// font that names another face is drawn with it.
juce::Typeface::Ptr mLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (auto typeface = getPixelTypeface())
        return typeface;

    // Without the pixel font the editor falls back to the kit's Open Sans.
    return OrbelLookAndFeel::getTypefaceForFont (font);
}

void mLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Set before the branch because icons and plain text both draw in this colour. A disabled
    // button keeps its on or off colour at half the opacity.
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const auto text = button.getButtonText();
    const int w = button.getWidth();
    const int h = button.getHeight();

    // This test only looks for the marker, while the names below must match in full. A label that
    // merely contains "WEB_" therefore ends in this branch and is never drawn as text.
    if (text.contains ("WEB_"))
    {
        using P = juce::Point<float>;
        const auto fw = (float) w;
        const auto fh = (float) h;
        // Integer division keeps the middle on a whole pixel: a height of 25 gives 12, so a
        // horizontal stroke two pixels wide covers rows 11 and 12 instead of straddling half
        // pixels.
        const auto halfW = (float) (w / 2);
        const auto halfH = (float) (h / 2);

        if (text == "WEB_RANDOM")
        {
            // Five dots, one in each corner and one in the middle. The far ones start at size
            // minus 8, which is the dot plus a 4 pixel margin: in a 24 by 24 button the dots start
            // at 4, 10 and 16 on each axis.
            constexpr float kDot = 4.0f;
            juce::Path dots;
            dots.addRectangle (4.0f, 4.0f, kDot, kDot);
            dots.addRectangle (fw - 8.0f, 4.0f, kDot, kDot);
            dots.addRectangle (halfW - 2.0f, halfH - 2.0f, kDot, kDot);
            dots.addRectangle (4.0f, fh - 8.0f, kDot, kDot);
            dots.addRectangle (fw - 8.0f, fh - 8.0f, kDot, kDot);
            g.fillPath (dots);
            return;
        }

        juce::Path icon;

        // The shapes start and end at mid-height, 3 pixels from the sides, like one cycle of a
        // wave. In a 24 by 24 button the triangle runs through (3, 12), (8, 6), (16, 18) and (21,
        // 12).
        if (text == "WEB_CLEAR")
            icon = polyline ({ P (3.0f, halfH), P (fw - 3.0f, halfH) });
        else if (text == "WEB_TRIANGLE")
            icon = polyline ({ P (3.0f, halfH), P ((float) (w / 4) + 2.0f, 6.0f), P (halfW + 4.0f, fh - 6.0f),
                               P (fw - 3.0f, halfH) });
        else if (text == "WEB_SQUARE")
            icon = polyline ({ P (3.0f, halfH), P (3.0f, 6.0f), P (halfW, 6.0f), P (halfW, fh - 6.0f),
                               P (fw - 3.0f, fh - 6.0f), P (fw - 3.0f, halfH) });
        else if (text == "WEB_RAMP")
            icon = polyline ({ P (3.0f, halfH), P (3.0f, 6.0f), P (fw - 3.0f, fh - 6.0f), P (fw - 3.0f, halfH) });
        else if (text == "WEB_INVERT")
        {
            icon = polyline ({ P (6.0f, 8.0f), P (6.0f, fh - 6.0f), P (fw - 6.0f, fh - 6.0f), P (fw - 6.0f, 8.0f) });
            // The arrow is a closed outline of its own inside the same path, starting where the
            // open box ends and pointing left. At a width of 24 it runs from x = 18 to x = 11, and
            // the stroke below thickens it along with the box.
            icon.addArrow (juce::Line<float> (fw - 6.0f, 8.0f, (float) (w / 3) + 3.0f, 8.0f), 0.45f, 3.0f, 3.0f);
        }
        else
            return; // an unknown tool name draws nothing

        g.strokePath (icon, juce::PathStrokeType (kIconLineWidth));
        return;
    }

    auto font = getTextButtonFont (button, h);
    // The height from getTextButtonFont is replaced, so labels have the same size whatever the
    // button's height.
    font.setHeight (kSmallFontHeight);
    g.setFont (font);

    // The vertical indent is 4 pixels, or half the height on buttons too low for that, so the text
    // area does not get a negative height from a fixed margin.
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.5f));
    const int corner = juce::jmin (w, h) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight());
    // A side joined to a neighbouring button gets the smaller indent. For a 60 by 20 button the
    // corner is 10, so a free side is indented by 10 / 2 + 2 = 7 and a joined one by 10 / 4 + 2 =
    // 4. The font height caps both at 14.
    const int leftIndent = juce::jmin (fontHeight, (button.isConnectedOnLeft() ? corner / 4 : corner / 2) + 2);
    const int rightIndent = juce::jmin (fontHeight, (button.isConnectedOnRight() ? corner / 4 : corner / 2) + 2);

    g.drawFittedText (text, leftIndent, yIndent, w - leftIndent - rightIndent, h - 2 * yIndent,
                      juce::Justification::centred, 1);
}

// A font made from a height alone names no typeface. JUCE resolves it through the default
// look-and-feel, so getTypefaceForFont above decides the face when this object is the default.
juce::Font mLookAndFeel::getPopupMenuFont()
{
    return juce::Font (kSmallFontHeight);
}

int mLookAndFeel::getDefaultMenuBarHeight()
{
    return 22;
}

juce::Component* mLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // The menu goes into the target's grandparent, even when the options name a parent of their
    // own. That parent counts only if the target is missing or has fewer than two ancestors; if it
    // is null too, JUCE opens the menu as a desktop window.
    if (auto* target = options.getTargetComponent())
        if (auto* parent = target->getParentComponent())
            if (auto* grandParent = parent->getParentComponent())
                return grandParent;

    return options.getParentComponent();
}

void mLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int, int width, int height, float sliderPos,
                                     float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    constexpr float kGradientAmount = 0.08f;

    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));

    // The bar runs from the centre line to the position (upward or downward); the
    // one-pixel centre line is always drawn.
    const auto centre = (float) (height / 2);
    juce::Path bar;
    // With a height of 100 the centre is 50. A position of 20 gives a rectangle from 20 to 51; a
    // position of 80 gives a height of -29, which Path::addRectangle turns into 51 to 80, just
    // below the centre line.
    bar.addRectangle ((float) x, sliderPos, (float) width, 1.0f + centre - sliderPos);
    bar.addRectangle ((float) x, centre, (float) width, 1.0f);

    const auto k = slider.findColour (juce::Slider::thumbColourId)
                       .withMultipliedSaturation (slider.isEnabled() ? 1.0f : 0.5f)
                       .withMultipliedAlpha (0.8f);

    // The gradient spans the slider's full height rather than the bar's, so a given row keeps its
    // shade as the value moves. Both rectangles are filled as one path, so their overlap does not
    // get the translucent colour twice.
    g.setGradientFill (juce::ColourGradient (k.brighter (kGradientAmount), 0.0f, 0.0f,
                                             k.darker (kGradientAmount), 0.0f, (float) height, false));
    g.fillPath (bar);
}

juce::Font mLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return juce::Font (kSmallFontHeight);
}
