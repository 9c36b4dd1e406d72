// GoogleTest comes before the JUCE headers: the X11 headers they pull in define None.
#include <gtest/gtest.h>

#include "kit/LoadingOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr int kWidth = 750, kHeight = 452;

juce::Image render (orbel::LoadingOverlay& overlay)
{
    juce::Image image (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
    juce::Graphics g (image);
    overlay.paint (g);
    return image;
}

bool near (juce::Colour seen, juce::Colour expected, int tolerance = 3)
{
    return std::abs (seen.getAlpha() - expected.getAlpha()) <= tolerance
           && std::abs (seen.getRed() - expected.getRed()) <= tolerance
           && std::abs (seen.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (seen.getBlue() - expected.getBlue()) <= tolerance;
}

// Pixels of the caption's dark text inside an area (the veil itself is light).
int darkPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 200 && image.getPixelAt (x, y).getBrightness() < 0.4f)
                ++count;

    return count;
}

TEST (LoadingOverlayTest, DotsCountUpToThreeAndStartAgain)
{
    orbel::LoadingOverlay overlay;
    EXPECT_TRUE (overlay.isAlwaysOnTop());
    EXPECT_EQ (overlay.dots, "");

    const char* afterTicks[] = { ".", "..", "...", "", ".", "..", "...", "" };

    for (const auto* expected : afterTicks)
    {
        overlay.timerCallback();
        EXPECT_EQ (overlay.dots, expected);
    }
}

TEST (LoadingOverlayTest, PaintsAVeilACaptionTheDotsAndADashedFrame)
{
    orbel::LoadingOverlay overlay;
    overlay.setSize (kWidth, kHeight);

    const juce::Colour veil (0x8cc9c9c9), ink (0xff3d3d3d);
    auto image = render (overlay);

    // The veil everywhere away from the text and the frame.
    for (auto p : { juce::Point<int> (100, 100), juce::Point<int> (600, 380), juce::Point<int> (30, 226) })
        EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), veil)) << p.toString() << " " << image.getPixelAt (p.x, p.y).toString();

    // The frame 7 px in, 5 px thick: a dash from x 7 to 19 along the top, then a gap of 12.
    EXPECT_TRUE (near (image.getPixelAt (13, 7), ink)) << image.getPixelAt (13, 7).toString();
    EXPECT_TRUE (near (image.getPixelAt (25, 7), veil)) << image.getPixelAt (25, 7).toString();
    EXPECT_TRUE (near (image.getPixelAt (kWidth - 7, 13), ink)) << "the right edge starts with a dash too";

    // The caption ends right of the centre; the dots follow it and are drawn only when there are some.
    // (The dots' area reaches past the right edge: the frame there is left out.)
    const juce::Rectangle<int> caption (0, kHeight / 2 - 25, kWidth / 2 + 50, 50);
    const auto dotsArea = overlay.getDotsArea().getIntersection ({ 0, 0, kWidth - 15, kHeight });
    EXPECT_GT (darkPixels (image, caption), 100);
    EXPECT_EQ (darkPixels (image, dotsArea), 0);

    overlay.dots = "...";
    image = render (overlay);
    EXPECT_GT (darkPixels (image, dotsArea), 10);
    EXPECT_EQ (overlay.getDotsArea(), juce::Rectangle<int> (kWidth / 2 + 50, kHeight / 2 - 25, kWidth / 2, 50));
}
} // namespace
