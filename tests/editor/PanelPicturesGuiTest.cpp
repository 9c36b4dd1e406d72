#include "tests/editor/PanelTestSupport.h"

#include "editor/NewWaveformMonitor.h"
#include "editor/StepperGUI.h"
#include "editor/WaveformEditor.h"
#include "kit/EmbeddedResources.h"
#include "kit/OrbelLookAndFeel.h"
#include "kit/mLookAndFeel.h"

// The three panels rendered as the window shows them, at scale 1 and 2 (the editor's smallest
// common and largest useful scales). With ZAPLING_SCREENSHOT_DIR set the pictures are written
// there (docs/ keeps a copy for review).

using namespace zapling::test;

namespace
{
juce::Image embedded (const char* name)
{
    int size = 0;
    const auto* data = orbel::EmbeddedResources::find (name, size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}

/** Colour distance per channel, largest of the three. */
int distance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

/** A few monitors side by side, each over its frame picture as the main panel shows it. */
struct MonitorGallery : juce::Component
{
    MonitorGallery()
    {
        frame = embedded ("waveform_box.png");
        const int waves[] { 0, 1, 4, 5, 10, 14, 15, 18 };
        for (int k = 0; k < (int) std::size (waves); ++k)
        {
            auto* m = monitors.add (new NewWaveformMonitor());
            addAndMakeVisible (m);
            WaveformEditor::Wave drawn {};
            WaveformEditor::triangleShape (drawn);
            m->customWaves[0] = drawn;
            m->waveNumber = waves[k];
            m->setBounds (6 + 90 * k, 13, 71, 60);
        }
        setSize (90 * (int) std::size (waves), 86);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff2c2c2d));
        for (int k = 0; k < monitors.size(); ++k)
            g.drawImage (frame, juce::Rectangle<float> ((float) (90 * k), 0.0f, 82.0f, 83.0f));
    }

    juce::Image frame;
    juce::OwnedArray<NewWaveformMonitor> monitors;
};
} // namespace

TEST (PanelPicturesGui, WaveformEditorShowsPanelFramesPointsAndButtons)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    mLookAndFeel productLook;
    orbel::OrbelLookAndFeel plainLook;
    WaveformEditor editor;
    editor.setLookAndFeel (&productLook);
    editor.setSize (WaveformEditor::kWidth, WaveformEditor::kHeight);
    editor.customSelector.setLookAndFeel (&plainLook);
    for (auto& wave : editor.pointSliders)
        for (auto* s : wave)
        {
            s->setColour (juce::Slider::backgroundColourId, juce::Colour (0xff5db2bf));
            s->setColour (juce::Slider::thumbColourId, juce::Colour (0xffbfd0e9));
        }
    editor.selectWave (2);
    WaveformEditor::triangleShape (editor.customWaves[2]);
    editor.refreshPoints();

    for (const float scale : { 1.0f, 2.0f })
    {
        const auto image = shoot (editor, scale, "waveform-editor-x" + juce::String ((int) scale) + ".png");
        ASSERT_EQ (image.getWidth(), (int) (300 * scale));
        const auto at = [&] (int x, int y) { return image.getPixelAt ((int) ((float) x * scale), (int) ((float) y * scale)); };

        // Panel, the cyan edge of the point frame, the button bar and the selector's arrow.
        EXPECT_LT (distance (at (8, 200), juce::Colour (0xff838c8f)), 4);
        EXPECT_LT (distance (at (21, 200), juce::Colour (0xff33b5c1)), 4);
        EXPECT_LT (distance (at (20, 330), juce::Colour (0xff838c8f).darker (0.4f)), 4);
        EXPECT_LT (distance (at (206, 17), juce::Colour (0xffc2ccd5)), 40);
        // The triangle's point 8 (+0.75) fills its column near the top; point 24 (-0.75) near the bottom.
        EXPECT_LT (distance (at (22 + 8 * 8 + 4, 60), juce::Colour (0xffbfd0e9)), 60);
        EXPECT_LT (distance (at (22 + 8 * 24 + 4, 290), juce::Colour (0xffbfd0e9)), 60);
        EXPECT_LT (distance (at (22 + 8 * 24 + 4, 60), juce::Colour (0xff5db2bf)), 4);
    }

    editor.customSelector.setLookAndFeel (nullptr);
    editor.setLookAndFeel (nullptr);
}

TEST (PanelPicturesGui, StepperPanelShowsItsPictureValuesAndLamps)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    orbel::OrbelLookAndFeel plainLook;
    StepperGUI panel;
    panel.setLookAndFeel (&plainLook);
    panel.pitchSliders[2].setValue (12.0, juce::dontSendNotification);
    panel.waveSliders[5].setValue (18.0, juce::dontSendNotification);
    panel.pitchSwitch.setToggleState (true, juce::dontSendNotification);
    panel.stepLamps[2].setToggleState (true, juce::dontSendNotification);
    panel.rateMenuItemChosen (9);

    const auto background = embedded ("Seq_Background.png");
    for (const float scale : { 1.0f, 2.0f })
    {
        const auto image = shoot (panel, scale, "stepper-x" + juce::String ((int) scale) + ".png");
        ASSERT_EQ (image.getWidth(), (int) (473 * scale));
        // Where no control lies the panel is its background picture (stored at twice the size).
        for (const auto& p : { juce::Point<int> (20, 150), juce::Point<int> (250, 30), juce::Point<int> (460, 290) })
            EXPECT_LT (distance (image.getPixelAt ((int) ((float) p.x * scale), (int) ((float) p.y * scale)),
                                 background.getPixelAt (p.x * 2, p.y * 2)), 6)
                << p.x << ", " << p.y;
        // Below the picture the panel is transparent.
        EXPECT_EQ (image.getPixelAt ((int) (200 * scale), (int) (315 * scale)).getAlpha(), 0);
        // A lit lamp differs from an unlit one.
        EXPECT_GT (distance (image.getPixelAt ((int) ((119 + 36 * 2 + 16) * scale), (int) (53 * scale)),
                             image.getPixelAt ((int) ((119 + 36 * 3 + 16) * scale), (int) (53 * scale))), 30);
    }

    panel.setLookAndFeel (nullptr);
}

TEST (PanelPicturesGui, WaveformMonitorsOverTheirFrames)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    MonitorGallery gallery;
    for (const float scale : { 1.0f, 2.0f })
    {
        const auto image = shoot (gallery, scale, "waveform-monitor-x" + juce::String ((int) scale) + ".png");
        // The square (second monitor) lies at +0.94 in its first half: its line shows near the top.
        const auto lineAt = [&] (int x, int y) { return image.getPixelAt ((int) ((float) x * scale), (int) ((float) y * scale)); };
        const int squareTop = 13 + 2 + (int) std::lround (0.03 * 52 * 0.5 * 2); // (0.94 - 1) * -26 + 2
        EXPECT_GT (lineAt (90 + 6 + 15, squareTop).getGreen(), 180);
    }
}
