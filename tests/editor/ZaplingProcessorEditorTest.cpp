#include "EditorTestSupport.h"

#include <cmath>
#include <vector>

namespace
{
using zapling::test::SkinReadyEditorFixture;
using zapling::test::pumpFor;
using zapling::test::pumpUntil;

/** Every editor here finds the pictures ready, so none of them waits for the skin. */
using ZaplingProcessorEditorTest = SkinReadyEditorFixture;

double windowScaleOf (ZaplingProcessorEditor& editor)
{
    return editor.window->getTransform().mat00;
}

TEST_F (ZaplingProcessorEditorTest, OpensAtTheStoredScaleWithTheWindowScaledAsAWhole)
{
    struct Case
    {
        double storedScale;
        int width, height;
    };

    // 1.2493 is what the editor keeps after opening at 1.25 (937 / 750): reopening must not
    // lose a pixel of height.
    // Scales outside the limits (the settings reader never gives them) are held to them.
    const Case cases[] = { { 1.0, 750, 452 },  { 1.25, 937, 565 }, { 0.75, 562, 339 },
                           { 2.0, 1500, 904 }, { 0.5, 375, 226 },  { 937.0 / 750.0, 937, 565 },
                           { 3.0, 1500, 904 }, { 0.1, 375, 226 },  { std::nan (""), 750, 452 } };

    auto processor = makeProcessor();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedScale);
        processor->windowScale = c.storedScale;
        auto editor = openEditor (*processor);
        ASSERT_NE (editor, nullptr);

        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_TRUE (editor->isOpaque());
        EXPECT_EQ (&editor->getLookAndFeel(), processor->lookAndFeel.get());

        // The window keeps its design size and is drawn scaled by width / 750.
        ASSERT_NE (editor->window, nullptr);
        EXPECT_EQ (editor->window->getBounds(), juce::Rectangle<int> (0, 0, 750, 452));
        EXPECT_NEAR (windowScaleOf (*editor), c.width / 750.0, 1.0e-6);
        EXPECT_EQ (editor->window->getParentComponent(), editor.get());
        EXPECT_DOUBLE_EQ (processor->windowScale, c.width / 750.0);

        closeEditor (*processor, editor);
    }
}

TEST_F (ZaplingProcessorEditorTest, EverySizeReopensAtTheSameSizeFromItsStoredScale)
{
    // Every width the editor can take, in the plug-ins and with the standalone program's keyboard
    // strip: the scale it keeps goes through the settings file's text and back, and gives the
    // same size again.
    orbel::GlobalSettings settings ("Zapling", "Vantrel");

    for (int extra : { 0, 170 })
    {
        for (int width = 375; width <= 1500; ++width)
        {
            const auto size = juce::Rectangle<int> (width, juce::roundToInt (width * (452.0 + extra) / 750.0));
            orbel::GlobalSettings::ProcessorValues values;
            values.windowScale = width / 750.0;
            ASSERT_TRUE (settings.saveProcessorValues (values, false));
            const auto stored = settings.readProcessorValues (false).windowScale;

            ASSERT_EQ (ZaplingProcessorEditor::sizeForScale (stored, extra).toString(), size.toString())
                << width << " wide with " << extra << " below stores " << juce::String (stored, 17);
        }
    }

    // The whole road, as a host or the corner resizes the editor and the next session opens it:
    // the 125 % item's size, sizes a host sets, and sizes a corner drag gives (the constrainer
    // deciding the height or, dragged mostly down, the width).
    struct Case
    {
        juce::Rectangle<int> asked;
        bool cornerDrag;
    };

    const Case cases[] = { { { 937, 565 }, false },  { { 946, 570 }, true },   { { 946, 600 }, true },
                           { { 700, 640 }, true },   { { 1234, 567 }, true },  { { 1003, 604 }, false },
                           { { 562, 339 }, false },  { { 1499, 903 }, false }, { { 376, 300 }, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked.toString());
        auto processor = makeProcessor();
        auto editor = openEditor (*processor);

        if (c.cornerDrag)
            editor->getConstrainer()->setBoundsForComponent (editor.get(), c.asked, false, false, true, true);
        else
            editor->setSize (c.asked.getWidth(), c.asked.getHeight());

        const auto size = editor->getLocalBounds();
        closeEditor (*processor, editor); // writes the scale it keeps
        processor.reset();

        auto next = makeProcessor();
        editor = openEditor (*next);
        EXPECT_EQ (editor->getLocalBounds().toString(), size.toString()) << "stored " << juce::String (storedWindowSize(), 17);
        closeEditor (*next, editor);
    }
}

TEST_F (ZaplingProcessorEditorTest, ResizableWithinHalfToTwiceTheDesignSizeInFixedProportions)
{
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);

    EXPECT_TRUE (editor->isResizable());
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 375);
    EXPECT_EQ (constrainer->getMinimumHeight(), 226);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1500);
    EXPECT_EQ (constrainer->getMaximumHeight(), 904);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 750.0 / 452.0);

    // A host that sets a size without asking the constrainer is held to the limits and the
    // proportions; only the width counts.
    struct Case
    {
        int askedWidth, askedHeight, width, height;
        double scale;
    };

    const Case cases[] = {
        { 1600, 964, 1500, 904, 2.0 },  { 300, 181, 375, 226, 0.5 },   { 700, 422, 700, 422, 700.0 / 750.0 },
        { 1000, 1000, 1000, 603, 1000.0 / 750.0 }, { 2000, 500, 1500, 904, 2.0 }, { 100, 1000, 375, 226, 0.5 },
        { 1125, 678, 1125, 678, 1.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.askedWidth) + " x " + juce::String (c.askedHeight));
        editor->setSize (c.askedWidth, c.askedHeight);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_NEAR (processor->windowScale, c.scale, 1.0e-9);
        EXPECT_NEAR (windowScaleOf (*editor), c.scale, 1.0e-6);
    }

    closeEditor (*processor, editor);
}

TEST_F (ZaplingProcessorEditorTest, OpeningAndResizingWriteTheScaleOnceWhenTheSaveTimerFires)
{
    auto processor = makeProcessor();
    processor->windowScale = 1.25;
    auto editor = openEditor (*processor);

    // Opening starts the save; nothing is written before it fires.
    EXPECT_TRUE (editor->isTimerRunning());
    EXPECT_EQ (editor->getTimerInterval(), ZaplingProcessorEditor::saveDelayMs);
    EXPECT_EQ (storedWindowSize(), -1.0);

    editor->timerCallback();
    EXPECT_FALSE (editor->isTimerRunning()) << "one save per start";
    EXPECT_NEAR (storedWindowSize(), 937.0 / 750.0, 1.0e-6);

    // The save writes the other product settings of the processor in the same go.
    orbel::GlobalSettings settings ("Zapling", "Vantrel");
    EXPECT_TRUE (settings.loadProductSettings (false)->hasAttribute (orbel::GlobalSettings::gainBoostKey));

    editor->setSize (700, 422);
    EXPECT_TRUE (editor->isTimerRunning());
    EXPECT_NEAR (storedWindowSize(), 937.0 / 750.0, 1.0e-6) << "not before the delay";
    editor->timerCallback();
    EXPECT_NEAR (storedWindowSize(), 700.0 / 750.0, 1.0e-6);

    closeEditor (*processor, editor);
}

TEST_F (ZaplingProcessorEditorTest, ClosingBeforeTheSaveFiresWritesTheSizeAtOnce)
{
    // A host that resizes and closes the editor at once, or a user who resizes and closes it
    // within the delay: the pending save is made as the editor goes, and only then.
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    editor->timerCallback(); // the opening's own write
    writeProductSettings ("WindowSize=\"1.0\"");

    editor->setSize (900, 542);
    ASSERT_TRUE (editor->isTimerRunning());
    EXPECT_EQ (storedWindowSize(), 1.0) << "not before the delay or the close";
    closeEditor (*processor, editor);

    EXPECT_DOUBLE_EQ (storedWindowSize(), 1.2);
    EXPECT_DOUBLE_EQ (processor->windowScale, 1.2);

    // Nothing pending: closing writes nothing more.
    editor = openEditor (*processor);
    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_EQ (editor->getHeight(), 542);
    editor->timerCallback();
    writeProductSettings ("WindowSize=\"0.75\"");
    closeEditor (*processor, editor);
    EXPECT_EQ (storedWindowSize(), 0.75);
}

TEST_F (ZaplingProcessorEditorTest, ADragWritesAtMostOncePerDelayAndAlwaysTheFinalScale)
{
    // A corner drag resizes the editor many times in a row. The first change starts the save
    // timer; the changes while it runs write nothing and do not restart it, so the settings are
    // written once per delay during a drag, and the change after the last write writes the final
    // scale one delay later.
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    editor->timerCallback(); // the write of the opening itself is not part of the drag
    double written = storedWindowSize();
    int width = 750;
    const auto dragStep = [&]
    {
        width += 4;
        editor->setSize (width, juce::roundToInt (width * 452.0 / 750.0));
    };

    // The timer fired by hand: each firing writes the scale of that moment, nothing in between.
    for (int firing = 0; firing < 3; ++firing)
    {
        SCOPED_TRACE (firing);
        EXPECT_FALSE (editor->isTimerRunning());
        for (int step = 0; step < 10; ++step)
        {
            dragStep();
            EXPECT_TRUE (editor->isTimerRunning());
            EXPECT_EQ (storedWindowSize(), written) << "written before the timer fired";
        }
        editor->timerCallback();
        written = storedWindowSize();
        EXPECT_NEAR (written, width / 750.0, 1.0e-6);
    }

    // The real timer: a drag that goes on for as long as it takes still gets a write (a timer
    // restarted by every change would never fire while the drag lasts), and the final scale is
    // written once the drag has stopped.
    constexpr int stepMs = 50;
    const bool writtenDuringTheDrag = pumpUntil ([&]
    {
        dragStep();
        pumpFor (stepMs);
        return storedWindowSize() != written;
    }, 30000);
    ASSERT_TRUE (writtenDuringTheDrag);

    dragStep();
    const auto finalScale = editor->getWidth() / 750.0; // the drag may have reached the largest size
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (storedWindowSize() - finalScale) < 1.0e-6; }, 30000)) << "the final scale";
    EXPECT_DOUBLE_EQ (processor->windowScale, finalScale);

    closeEditor (*processor, editor);
}
} // namespace
