#include "EditorTestSupport.h"

#include <cmath>
#include <vector>

namespace
{
using zapling::test::SkinReadyEditorFixture;
using zapling::test::pumpFor;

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
    // In real time: the editor grows by a few pixels every 50 ms for two seconds, as a corner
    // drag does, while the test watches the settings file.
    constexpr int stepMs = 50, dragMs = 2000, settleMs = 2200, toleranceMs = 400;
    const double delay = ZaplingProcessorEditor::saveDelayMs;

    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    editor->timerCallback(); // the write of the opening itself is not part of the drag
    const auto opened = storedWindowSize();

    struct Write
    {
        double atMs, value;
    };

    std::vector<Write> writes;
    std::vector<double> resizeTimes;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto now = [start] { return juce::Time::getMillisecondCounterHiRes() - start; };
    double lastSeen = opened;
    int width = 750;

    // A loaded machine may run the save timer late: the second write is waited for a while longer
    // (its time is still checked below).
    constexpr int lateWriteMs = 10000;
    while (now() < dragMs + settleMs || (writes.size() < 2 && now() < dragMs + settleMs + lateWriteMs))
    {
        if (now() < dragMs)
        {
            width += 4;
            editor->setSize (width, juce::roundToInt (width * 452.0 / 750.0));
            resizeTimes.push_back (now());
        }

        pumpFor (stepMs);

        if (const auto stored = storedWindowSize(); stored != lastSeen)
        {
            writes.push_back ({ now(), stored });
            lastSeen = stored;
        }
    }

    ASSERT_EQ (writes.size(), 2u) << "a two-second drag writes twice";
    EXPECT_NEAR (writes[0].atMs, resizeTimes.front() + delay, toleranceMs);

    // The second write comes one delay after the first change that followed the first write.
    double firstChangeAfterWrite = -1.0;
    for (auto t : resizeTimes)
        if (t > writes[0].atMs - stepMs && firstChangeAfterWrite < 0.0)
            firstChangeAfterWrite = t;

    EXPECT_NEAR (writes[1].atMs, firstChangeAfterWrite + delay, toleranceMs);
    EXPECT_NEAR (writes[1].value, width / 750.0, 1.0e-6) << "the final scale";
    EXPECT_DOUBLE_EQ (processor->windowScale, width / 750.0);

    closeEditor (*processor, editor);
}
} // namespace
