#include "EditorTestSupport.h"

#include "kit/LoadingOverlay.h"

namespace
{
using zapling::test::decodeEmbedded;
using zapling::test::toRgb;

// The check the test hosts run on their screenshots must pass on the skin drawn at any scale
// and fail on what a broken editor would show.
struct SkinCheckTest : ::testing::Test
{
    static hostcheck::SkinMatch check (const juce::Image& shot)
    {
        return hostcheck::compareWithBackground (toRgb (shot), 0, 0, shot.getWidth(), shot.getHeight(), background());
    }

    static const hostcheck::RgbImage& background()
    {
        static const auto picture = toRgb (backgroundPicture());
        return picture;
    }

    static const juce::Image& backgroundPicture()
    {
        static const auto picture = decodeEmbedded ("background.png");
        return picture;
    }

    static juce::Image canvas (int w, int h, juce::Colour fill)
    {
        juce::Image image (juce::Image::RGB, w, h, true);
        juce::Graphics (image).fillAll (fill);
        return image;
    }
};

TEST_F (SkinCheckTest, TheBackgroundDrawnAtAnyScaleOfTheEditorMatches)
{
    for (auto [w, h] : { std::pair { 375, 226 }, { 750, 452 }, { 937, 565 }, { 1500, 904 } })
    {
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
        auto shot = canvas (w, h, juce::Colours::black);
        juce::Graphics g (shot);
        g.drawImage (backgroundPicture(), juce::Rectangle<float> ((float) w, (float) h));
        const auto match = check (shot);
        EXPECT_GT (match.samples, 1000);
        EXPECT_GE (match.share(), 0.99);
    }
}

TEST_F (SkinCheckTest, WhatABrokenEditorShowsDoesNotMatch)
{
    // No picture: only the window's own fill.
    EXPECT_LT (check (canvas (750, 452, juce::Colour (0xff2c2c2d))).share(), hostcheck::kSkinShownShare);

    // The picture not scaled with the editor: drawn at design size into an editor twice as large.
    {
        auto shot = canvas (1500, 904, juce::Colour (0xff2c2c2d));
        juce::Graphics g (shot);
        g.drawImage (backgroundPicture(), juce::Rectangle<float> (750.0f, 452.0f));
        EXPECT_LT (check (shot).share(), hostcheck::kSkinShownShare);
    }

    // The loading veil still over the picture.
    {
        auto shot = canvas (750, 452, juce::Colours::black);
        juce::Graphics g (shot);
        g.drawImage (backgroundPicture(), juce::Rectangle<float> (750.0f, 452.0f));
        orbel::LoadingOverlay overlay;
        overlay.setSize (750, 452);
        overlay.paint (g);
        EXPECT_LT (check (shot).share(), hostcheck::kSkinShownShare);
    }
}
} // namespace
