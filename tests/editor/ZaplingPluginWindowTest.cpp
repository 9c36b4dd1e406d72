#include "EditorTestSupport.h"

#include "tests/Watchdog.h"

namespace
{
using zapling::test::decodeEmbedded;
using zapling::test::EditorFixture;
using zapling::test::SkinReadyEditorFixture;
using zapling::test::pumpUntil;
using zapling::test::skinMatchOf;
using zapling::test::Watchdog;

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.isNull() || b.isNull() || a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;

    for (int y = 0; y < a.getHeight(); y += 7)
        for (int x = 0; x < a.getWidth(); x += 7)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** Where each caption of the main panel sits. */
std::vector<juce::Rectangle<int>> captionBounds (const ZaplingPluginWindow& window)
{
    std::vector<juce::Rectangle<int>> bounds;

    for (const auto* list : { &window.knobCaptions, &window.smallCaptions, &window.sectionTitles })
        for (const auto* caption : *list)
            bounds.push_back (caption->getBounds());

    return bounds;
}

/** Windows that find the skin's pictures ready. */
using ZaplingPluginWindowTest = SkinReadyEditorFixture;

/** Windows that are the first of their process: the store has no pictures yet. */
using ZaplingPluginWindowFirstOpenTest = EditorFixture;

//==============================================================================
TEST_F (ZaplingPluginWindowTest, AFreshWindowIsLaidOutWithItsOverlayHiddenAndItsTimersRunning)
{
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    auto& window = *editor->window;

    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 750, 452));
    EXPECT_EQ (window.processor, processor.get());
    EXPECT_EQ (window.editor, editor.get());
    EXPECT_EQ (&window.getLookAndFeel(), processor->lookAndFeel.get());

    // The about box, the news panel and the loading overlay exist hidden over the whole window,
    // in this order above every other child.
    const int n = window.getNumChildComponents();
    ASSERT_GE (n, 3);
    EXPECT_EQ (window.getChildComponent (n - 3), &window.aboutBox);
    EXPECT_EQ (window.getChildComponent (n - 2), &window.notificationWindow);

    for (juce::Component* overlay : { static_cast<juce::Component*> (&window.aboutBox),
                                      static_cast<juce::Component*> (&window.notificationWindow) })
    {
        EXPECT_FALSE (overlay->isVisible());
        EXPECT_EQ (overlay->getBounds(), window.getLocalBounds());
    }

    EXPECT_FALSE (window.helpBubble.isVisible());
    EXPECT_EQ (window.helpBubble.getAlpha(), 0.0f);
    EXPECT_FALSE (window.helpBubble.isAlwaysOnTop()) << "an open panel covers it";

    EXPECT_FALSE (window.isWaitingForSkin());
    EXPECT_EQ (window.loadingOverlay.getParentComponent(), &window);
    EXPECT_FALSE (window.loadingOverlay.isVisible());
    EXPECT_FALSE (window.loadingOverlay.isTimerRunning());
    EXPECT_EQ (window.loadingOverlay.getBounds(), window.getLocalBounds());
    EXPECT_TRUE (window.loadingOverlay.isAlwaysOnTop());
    EXPECT_EQ (window.getChildComponent (window.getNumChildComponents() - 1), &window.loadingOverlay);

    // The skin's background lies under the whole window, first of the children, and takes no clicks.
    EXPECT_EQ (window.getChildComponent (0), &window.background);
    EXPECT_TRUE (window.background.isVisible());
    EXPECT_EQ (window.background.getBounds(), window.getLocalBounds());
    EXPECT_TRUE (window.background.getImage() == store()->getSkinImage (SharedData::backgroundSlot));
    bool clicks = true, childClicks = true;
    window.background.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    EXPECT_EQ (window.productNameLabel.getName(), "pluginName");
    EXPECT_EQ (window.productNameLabel.getText(), "ZAPLING");
    EXPECT_EQ (window.productNameLabel.getBounds(), juce::Rectangle<int> (39, 0, 150, 46));
    ASSERT_NE (window.logo, nullptr);
    EXPECT_EQ (window.logo->getParentComponent(), &window);
    EXPECT_TRUE (window.logo->getBoundsInParent().toFloat().intersects (juce::Rectangle<float> (5.0f, 5.0f, 35.0f, 35.0f)));

    // The EDITOR button waits hidden under the waveform display.
    EXPECT_EQ (window.editorButton.getParentComponent(), &window);
    EXPECT_FALSE (window.editorButton.isVisible());
    EXPECT_EQ (window.editorButton.getBounds(), juce::Rectangle<int> (340, 287, 70, 20));
    EXPECT_TRUE (window.editorButton.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (&window.editorButton.getLookAndFeel(), processor->productLookAndFeel.get());

    for (const auto& picture : window.topBarImages)
        EXPECT_TRUE (picture.isValid());

    // The synchronisation runs every 55 ms for the window's life, on the windows' clock (no
    // framework timer of its own); the lock marks come once, a second in.
    EXPECT_TRUE (window.isSynchronising());
    EXPECT_EQ (orbel::WindowClock::getInstance().getPeriodOf (window), processor->guiSyncPeriodMs);
    EXPECT_EQ (processor->guiSyncPeriodMs, 55);
    EXPECT_FALSE (window.isTimerRunning (ZaplingPluginWindow::syncTimerId));
    EXPECT_TRUE (window.isTimerRunning (ZaplingPluginWindow::lockMarksTimerId));
    EXPECT_EQ (window.getTimerInterval (ZaplingPluginWindow::lockMarksTimerId), 1000);

    window.timerCallback (ZaplingPluginWindow::lockMarksTimerId);
    EXPECT_FALSE (window.isTimerRunning (ZaplingPluginWindow::lockMarksTimerId));
    EXPECT_TRUE (window.isSynchronising());

    // What it draws is the skin, scaled with the editor.
    EXPECT_GE (skinMatchOf (*editor).share(), hostcheck::kSkinShownShare);
    editor->setSize (1125, 678);
    EXPECT_GE (skinMatchOf (*editor).share(), hostcheck::kSkinShownShare);

    closeEditor (*processor, editor);
}

TEST_F (ZaplingPluginWindowTest, ReTintsRebuildTheSkinReplacingWhatTheBuildersMadeAndHideTheOverlay)
{
    Watchdog watchdog (600); // generous: sanitizer builds make the pictures slowly
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    auto& window = *editor->window;
    const auto untinted = decodeEmbedded ("background.png");
    const int children = window.getNumChildComponents();

    struct Step
    {
        float brightness, contrast;
        int requests; // re-tints asked for in a row
    };

    // Two in a row, one that changes nothing, and back to the plain skin.
    const Step steps[] = { { 0.2f, 0.0f, 1 }, { -0.1f, 0.3f, 2 }, { -0.1f, 0.3f, 1 }, { 0.0f, 0.0f, 1 } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.brightness) + " " + juce::String (step.contrast));
        processor->brightness = step.brightness;
        processor->contrast = step.contrast;
        juce::Component::SafePointer<juce::Drawable> oldLogo (window.logo.get());

        for (int i = 0; i < step.requests; ++i)
            window.updateGraphics();

        EXPECT_TRUE (window.loadingOverlay.isVisible());
        EXPECT_TRUE (window.loadingOverlay.isTimerRunning());
        EXPECT_EQ (window.loadingOverlay.getTimerInterval(), orbel::LoadingOverlay::dotPeriodMs);

        ASSERT_TRUE (pumpUntil ([&] { return ! window.isWaitingForSkin(); }));

        EXPECT_FALSE (window.loadingOverlay.isVisible());
        EXPECT_FALSE (window.loadingOverlay.isTimerRunning()) << "the dots stop with the overlay";
        EXPECT_EQ (window.getNumChildComponents(), children) << "a rebuild replaces, never adds";
        EXPECT_EQ (oldLogo.getComponent(), nullptr) << "the logo is made anew, the old one deleted";
        EXPECT_NE (window.logo, nullptr);

        const auto expected = step.brightness == 0.0f && step.contrast == 0.0f
                                  ? untinted
                                  : SharedData::applyBrightnessContrast (untinted, step.brightness, step.contrast);
        EXPECT_TRUE (samePixels (window.background.getImage(), expected));
    }

    closeEditor (*processor, editor);
}

TEST_F (ZaplingPluginWindowTest, TheEditorButtonDrawsItsFaceAndAnyButtonCallsItsHandler)
{
    ZaplingPluginWindow::OpenEditorButton button;
    button.setSize (70, 20);

    juce::Image image (juce::Image::ARGB, 70, 20, true);
    {
        juce::Graphics g (image);
        button.paint (g);
    }

    auto near = [] (juce::Colour seen, juce::uint32 expected, int minimumAlpha)
    {
        const juce::Colour e (expected);
        return std::abs (seen.getRed() - e.getRed()) <= 6 && std::abs (seen.getGreen() - e.getGreen()) <= 6
               && std::abs (seen.getBlue() - e.getBlue()) <= 6 && seen.getAlpha() >= minimumAlpha;
    };

    EXPECT_TRUE (near (image.getPixelAt (6, 10), 0xff565656, 250)) << "the face";
    // The outline is 1.5 px thick on the face's edge at y = 1: it covers most of the top row.
    EXPECT_TRUE (near (image.getPixelAt (35, 0), 0xff1d1d1e, 120)) << "the outline";
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corners";

    int textPixels = 0;
    for (int y = 4; y < 16; ++y)
        for (int x = 12; x < 58; ++x)
            textPixels += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_GT (textPixels, 20) << "the word EDITOR in light grey";

    // Without a handler a press does nothing; with one, every mouse button calls it once.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto press = [&] (juce::ModifierKeys::Flags buttonFlag)
    {
        const juce::MouseEvent event (source, { 10.0f, 10.0f }, juce::ModifierKeys (buttonFlag), 1.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f, &button, &button, juce::Time::getCurrentTime(), { 10.0f, 10.0f },
                                      juce::Time::getCurrentTime(), 1, false);
        button.mouseDown (event);
    };

    press (juce::ModifierKeys::leftButtonModifier);

    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    for (auto flag : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier,
                       juce::ModifierKeys::middleButtonModifier })
        press (flag);

    EXPECT_EQ (clicks, 3);
}

//==============================================================================
TEST_F (ZaplingPluginWindowFirstOpenTest, TheFirstWindowShowsItsLoadingStateUntilThePicturesAreMade)
{
    Watchdog watchdog (600); // generous: sanitizer builds make the pictures slowly
    auto processor = makeProcessor();
    auto& store = *processor->sharedData;

    // Constructing the processor made no picture.
    EXPECT_TRUE (store.getSkinImage (SharedData::backgroundSlot).isNull());
    EXPECT_TRUE (store.getSkinImage (SharedData::knobRedSlot).isNull());

    auto editor = openEditor (*processor);
    auto& window = *editor->window;

    EXPECT_TRUE (window.isWaitingForSkin());
    EXPECT_TRUE (window.loadingOverlay.isVisible());
    EXPECT_TRUE (window.loadingOverlay.isTimerRunning());
    EXPECT_TRUE (window.background.getImage().isNull());
    EXPECT_LT (skinMatchOf (*editor).share(), hostcheck::kSkinShownShare) << "the veil is over the window";

    // The controls have no pictures yet, and still the size of the design: the captions under
    // them are laid out as they are with the skin, not squeezed to nothing.
    const auto waitingCaptions = captionBounds (window);

    ASSERT_TRUE (pumpUntil ([&] { return ! window.isWaitingForSkin(); }));

    EXPECT_EQ (waitingCaptions, captionBounds (window));

    EXPECT_TRUE (store.areImagesReady());
    EXPECT_FALSE (window.loadingOverlay.isVisible());
    EXPECT_FALSE (window.loadingOverlay.isTimerRunning());
    EXPECT_TRUE (window.background.getImage() == store.getSkinImage (SharedData::backgroundSlot));
    EXPECT_GE (skinMatchOf (*editor).share(), hostcheck::kSkinShownShare);

    // The next window of the process finds them ready and never shows the overlay.
    closeEditor (*processor, editor);
    editor = openEditor (*processor);
    EXPECT_FALSE (editor->window->isWaitingForSkin());
    EXPECT_TRUE (editor->window->background.getImage() == store.getSkinImage (SharedData::backgroundSlot));
    closeEditor (*processor, editor);
}

TEST_F (ZaplingPluginWindowFirstOpenTest, ASavedSkinAdjustmentIsAppliedWhenTheFirstWindowMakesThePictures)
{
    Watchdog watchdog (600);
    writeProductSettings ("Brightness=\"0.3\" Contrast=\"0\"");
    auto processor = makeProcessor();
    auto& store = *processor->sharedData;

    EXPECT_FLOAT_EQ (processor->brightness, 0.3f);
    EXPECT_TRUE (store.getSkinImage (SharedData::backgroundSlot).isNull()) << "nothing tinted at construction";
    EXPECT_FALSE (store.isThreadRunning());

    auto editor = openEditor (*processor);
    ASSERT_TRUE (pumpUntil ([&] { return ! editor->window->isWaitingForSkin(); }));

    const auto expected = SharedData::applyBrightnessContrast (decodeEmbedded ("background.png"), 0.3f, 0.0f);
    EXPECT_TRUE (samePixels (editor->window->background.getImage(), expected));
    closeEditor (*processor, editor);
}

TEST_F (ZaplingPluginWindowFirstOpenTest, ClosingTheWindowWhileThePicturesAreMadeLeavesTheCompletionNothingToTouch)
{
    Watchdog watchdog (600);
    auto processor = makeProcessor();

    // The first window closes at once; a second opens and closes while the first pass runs;
    // a third waits for the pictures.
    auto first = openEditor (*processor);
    EXPECT_TRUE (first->window->isWaitingForSkin());
    closeEditor (*processor, first);

    auto second = openEditor (*processor);
    closeEditor (*processor, second);

    auto third = openEditor (*processor);
    ASSERT_TRUE (pumpUntil ([&] { return ! third->window->isWaitingForSkin(); }));
    processor->sharedData->waitForThreadToExit (-1);
    zapling::test::pumpFor (50);
    EXPECT_GE (skinMatchOf (*third).share(), hostcheck::kSkinShownShare);
    closeEditor (*processor, third);
}
} // namespace
