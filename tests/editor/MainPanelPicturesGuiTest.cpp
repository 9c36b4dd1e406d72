// The main window with its main panel, rendered at scale 1 and 2 on a (virtual) X display. With
// ZAPLING_SCREENSHOT_DIR set the pictures are written there (docs/ keeps a copy for review).

#include "EditorTestSupport.h"

#include "core/OrbelParameter.h"
#include "tests/DisplayTestSupport.h"

namespace
{
using zapling::test::EditorFixture;
using zapling::test::shoot;
using zapling::test::pumpUntil;

struct MainPanelPicturesGui : EditorFixture
{
    void SetUp() override { ASSERT_TRUE (zapling::test::prepareDisplay()) << "needs an X display (run under xvfb-run)"; }
};

TEST_F (MainPanelPicturesGui, TheMainPanelDrawsItsKnobsCaptionsAndBoxesAtScaleOneAndTwo)
{
    auto processor = makeProcessor();
    processor->parameters[(size_t) ZaplingAudioProcessor::OrbelParameter::Cutoff]->setValueNotifyingHost (0.8f);
    auto editor = openEditor (*processor);
    auto& window = *editor->window;
    ASSERT_TRUE (pumpUntil ([&] { return ! window.isWaitingForSkin(); }));
    window.timerCallback (ZaplingPluginWindow::syncTimerId);

    for (const float scale : { 1.0f, 2.0f })
    {
        const auto image = shoot (window, scale, "main-panel-x" + juce::String ((int) scale) + ".png");
        ASSERT_EQ (image.getWidth(), (int) (750 * scale));
        const auto at = [&] (int x, int y) { return image.getPixelAt ((int) ((float) x * scale), (int) ((float) y * scale)); };

        // The knobs' faces differ from the background beside them; the captions are drawn in
        // their light grey somewhere in their row.
        EXPECT_GT (zapling::test::channelDistance (at (70, 377), at (70, 330)), 20) << "the Cutoff knob";
        int captionPixels = 0;
        for (int x = 20; x < 120; ++x)
            for (int y = 154; y < 176; ++y)
                captionPixels += zapling::test::channelDistance (at (x, y), juce::Colour (0xffb6c2cc)) < 40 ? 1 : 0;
        EXPECT_GT (captionPixels, 10) << "the RATE caption";
    }

    processor->editorBeingDeleted (editor.get());
    editor.reset();
}

/** A transparent layer over the whole editor that counts how often anything under it is
    painted: every repainted region of the editor paints the layer above it too. */
struct PaintCounter : juce::Component
{
    PaintCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

TEST_F (MainPanelPicturesGui, TicksWithNothingChangedPaintNothingAndAnAutomatedKnobIsRepainted)
{
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    auto& window = *editor->window;
    juce::Component top;
    PaintCounter counter;
    top.addAndMakeVisible (*editor);
    top.addAndMakeVisible (counter);
    top.setSize (editor->getWidth(), editor->getHeight());
    counter.setBounds (top.getLocalBounds());
    top.addToDesktop (0);
    top.setVisible (true);

    // Settled: the skin is there, the lock marks are applied, the first paint is done.
    ASSERT_TRUE (pumpUntil ([&] { return ! window.isWaitingForSkin(); }));
    zapling::test::pumpFor (1300);
    ASSERT_GT (counter.paints, 0);

    // About nine ticks of the running synchronisation with nothing changing.
    counter.paints = 0;
    zapling::test::pumpFor (500);
    EXPECT_EQ (counter.paints, 0) << "an idle tick repaints nothing";

    processor->parameters[(size_t) ZaplingAudioProcessor::OrbelParameter::Cutoff]->setValueNotifyingHost (0.3f);
    EXPECT_TRUE (pumpUntil ([&] { return counter.paints > 0; }, 1000)) << "the moved knob is repainted";

    top.removeAllChildren();
    processor->editorBeingDeleted (editor.get());
    editor.reset();
}
} // namespace
