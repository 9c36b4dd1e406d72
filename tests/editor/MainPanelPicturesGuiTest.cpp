// The main window with its main panel, rendered at scale 1 and 2 on a (virtual) X display. With
// ZAPLING_SCREENSHOT_DIR set the pictures are written there (docs/ keeps a copy for review).

#include "EditorTestSupport.h"

#include "core/OrbelParameter.h"
#include "kit/LockLearnMenus.h"
#include "tests/DisplayTestSupport.h"

#include <functional>
#include <utility>
#include <vector>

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

//==============================================================================
/** A window on the desktop with its skin ready and its lock marks applied. */
struct OpenWindowGui : MainPanelPicturesGui
{
    void SetUp() override
    {
        MainPanelPicturesGui::SetUp();
        processor = makeProcessor();
        editor = openEditor (*processor);
        window = editor->window.get();
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (pumpUntil ([&] { return ! window->isWaitingForSkin(); }));
        window->timerCallback (ZaplingPluginWindow::lockMarksTimerId);
        window->timerCallback (ZaplingPluginWindow::syncTimerId);
    }

    void TearDown() override
    {
        if (editor != nullptr)
            closeEditor (*processor, editor);
    }

    /** Lock All or Unlock All, as a lock menu sends it. */
    void lockAll (bool lock)
    {
        window->actionListenerCallback (lock ? orbel::LockLearnMenus::lockParameterAll
                                             : orbel::LockLearnMenus::unlockParameterAll);
    }

    juce::Image snapshot (float scale) { return window->createComponentSnapshot (window->getLocalBounds(), true, scale); }

    /** The share of pixels that differ between two pictures inside a design rectangle. */
    static double shareChanged (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, float scale)
    {
        const auto scaled = (area.toFloat() * scale).getSmallestIntegerContainer().getIntersection (a.getBounds());
        int changed = 0;
        for (int y = scaled.getY(); y < scaled.getBottom(); ++y)
            for (int x = scaled.getX(); x < scaled.getRight(); ++x)
                changed += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return scaled.isEmpty() ? 0.0 : (double) changed / (double) (scaled.getWidth() * scaled.getHeight());
    }

    /** Every lock mark of a control that can be locked and shows, in window coordinates. */
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> visibleControlsMarks()
    {
        std::vector<std::pair<juce::String, juce::Rectangle<int>>> marks;
        auto add = [&] (juce::Component& control, juce::Component& mark)
        {
            if (control.isVisible())
                marks.emplace_back (control.getName() + " " + control.getTitle(),
                                    window->getLocalArea (mark.getParentComponent(), mark.getBounds()));
        };
        for (auto* knob : window->knobList)
            add (*knob, knob->lockIcon);
        for (auto* button : window->parameterButtonList)
            if (button->lockable)
                add (*button, button->lockIcon);
        for (auto* box : { (orbel::ListSelector*) &window->lfoWaveBox, (orbel::ListSelector*) &window->lfoDestBox,
                           (orbel::ListSelector*) &window->oscWaveBox, (orbel::ListSelector*) &window->subOscTuneBox })
            add (*box, box->lockIcon);
        return marks;
    }

    std::unique_ptr<ZaplingAudioProcessor> processor;
    std::unique_ptr<ZaplingProcessorEditor> editor;
    ZaplingPluginWindow* window = nullptr;
};

TEST_F (OpenWindowGui, EveryShownControlShowsItsLockMarkAndAnOpenPanelCoversThemAll)
{
    const auto marks = visibleControlsMarks();
    ASSERT_EQ (marks.size(), 18u + 4u + 4u) << "the knobs of one envelope, four switches, four boxes";

    for (const float scale : { 1.0f, 2.0f })
    {
        lockAll (false);
        const auto unlocked = snapshot (scale);
        lockAll (true);
        const auto locked = shoot (*window, scale, "window-locked-x" + juce::String ((int) scale) + ".png");

        for (const auto& [name, area] : marks)
            EXPECT_GT (shareChanged (locked, unlocked, area, scale), 0.3) << name << " at " << scale;
    }

    const struct
    {
        const char* name;
        std::function<void()> open;
        juce::Component* panel;
    } panels[] = {
        { "waveform-editor", [&] { window->openWaveformEditor(); }, &window->waveformEditor },
        { "stepper", [&] { window->stepperToggle.setToggleState (true, juce::sendNotificationSync); }, &window->stepperPanel },
    };

    for (const auto& p : panels)
    {
        p.open();
        ASSERT_TRUE (p.panel->isShowing()) << p.name;

        // Locked and unlocked while the panel is open: nothing of the marks shows on the panel.
        for (const float scale : { 1.0f, 2.0f })
        {
            lockAll (false);
            const auto unlocked = snapshot (scale);
            lockAll (true);
            const auto locked = shoot (*window, scale, juce::String ("window-locked-") + p.name + "-x"
                                                           + juce::String ((int) scale) + ".png");
            // (The panel's outermost pixels are antialiased: the dimmed window shows through them.)
            EXPECT_EQ (shareChanged (locked, unlocked, p.panel->getBounds().reduced (1), scale), 0.0)
                << p.name << " at " << scale;
        }

        window->handleNonParameterButton (&window->backgroundCover);
        ASSERT_FALSE (p.panel->isVisible());
    }

    // The news panel is see-through by design (the window shows faintly under it): pictures
    // for review only.
    window->notificationsButton.onClick();
    ASSERT_TRUE (pumpUntil ([&] { return window->notificationWindow.isShowing() && window->notificationWindow.getAlpha() == 1.0f; }, 5000));
    for (const float scale : { 1.0f, 2.0f })
        shoot (*window, scale, "window-locked-news-x" + juce::String ((int) scale) + ".png");
}

TEST_F (OpenWindowGui, TheCustomWaveHintCoversNothingButTheBackgroundPicture)
{
    // Before the waveform editor was ever opened, a custom wave brings the hint.
    zapling::test::chooseItem (window->oscWaveBox, 20);
    ASSERT_TRUE (pumpUntil ([&] { return window->helpBubble.isShowing() && window->helpBubble.getAlpha() == 1.0f; }, 5000));
    ASSERT_TRUE (window->editorButton.isVisible());
    lockAll (true);
    shoot (*window, 2.0f, "window-custom-wave-hint-x2.png");
    const auto hint = window->helpBubble.getBounds();
    ASSERT_TRUE (window->getLocalBounds().contains (hint));

    // Under the hint the window shows its background picture alone.
    window->helpBubble.setVisible (false);
    for (const float scale : { 1.0f, 2.0f })
    {
        const auto withoutHint = snapshot (scale);
        const auto background = window->background.createComponentSnapshot (window->getLocalBounds(), true, scale);
        EXPECT_EQ (shareChanged (withoutHint, background, hint, scale), 0.0) << "at " << scale;
    }

    // The step-sequencer panel opened over it covers it.
    window->helpBubble.setVisible (true);
    window->stepperToggle.setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (window->stepperPanel.isShowing());
    const auto withHint = snapshot (1.0f);
    window->helpBubble.setVisible (false);
    EXPECT_EQ (shareChanged (withHint, snapshot (1.0f), window->stepperPanel.getBounds().reduced (1), 1.0f), 0.0);
}
