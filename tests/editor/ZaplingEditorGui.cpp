// Editors on a real (virtual) X display: side by side, their popup menus, many openings and
// closings while the skin is being re-tinted, and what an idle one keeps running. Run under
// xvfb-run (ctest label gui).

#include "EditorTestSupport.h"

#include "kit/FrameworkTimerThread.h"
#include "kit/RepaintPacer.h"
#include "kit/WindowClock.h"

#include "tests/DisplayTestSupport.h"
#include "tests/Watchdog.h"

namespace
{
using zapling::test::decodeEmbedded;
using zapling::test::EditorFixture;
using zapling::test::pumpFor;
using zapling::test::pumpUntil;
using zapling::test::skinMatchOf;
using zapling::test::Watchdog;

struct ZaplingEditorGui : EditorFixture
{
    void SetUp() override { ASSERT_TRUE (zapling::test::prepareDisplay()) << "needs an X display (run under xvfb-run)"; }

    static void showOnDesktop (juce::Component& editor, int x, int y)
    {
        editor.setTopLeftPosition (x, y);
        editor.addToDesktop (0);
        editor.setVisible (true);
    }
};

int numModalMenus()
{
    int menus = 0;
    auto& modal = *juce::ModalComponentManager::getInstance();

    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* c = modal.getModalComponent (i); c != nullptr && c->getName() == "menu")
            ++menus;

    return menus;
}

TEST_F (ZaplingEditorGui, TwoInstancesOpenTheirEditorsSideBySideAtTheirOwnScales)
{
    Watchdog watchdog (600); // generous: sanitizer builds make the pictures slowly
    auto first = makeProcessor();
    auto second = makeProcessor();
    ASSERT_EQ (first->sharedData, second->sharedData) << "one store serves both";

    first->windowScale = 1.0;
    second->windowScale = 1.25;
    auto left = openEditor (*first);
    auto right = openEditor (*second);
    showOnDesktop (*left, 0, 0);
    showOnDesktop (*right, 760, 0);

    ASSERT_TRUE (pumpUntil ([&] { return ! left->window->isWaitingForSkin() && ! right->window->isWaitingForSkin(); }));
    pumpFor (100);

    EXPECT_EQ (left->getBounds().withZeroOrigin(), juce::Rectangle<int> (750, 452));
    EXPECT_EQ (right->getBounds().withZeroOrigin(), juce::Rectangle<int> (937, 565));

    for (auto* editor : { left.get(), right.get() })
    {
        EXPECT_TRUE (editor->isShowing());
        EXPECT_NE (editor->getPeer(), nullptr);
        EXPECT_GE (skinMatchOf (*editor).share(), hostcheck::kSkinShownShare);
    }

    EXPECT_TRUE (left->window->background.getImage() == right->window->background.getImage())
        << "both draw the store's one picture";

    // Resizing one leaves the other alone.
    right->setSize (1500, 904);
    EXPECT_EQ (left->getWidth(), 750);
    EXPECT_DOUBLE_EQ (first->windowScale, 1.0);
    EXPECT_DOUBLE_EQ (second->windowScale, 2.0);

    closeEditor (*first, left);
    EXPECT_TRUE (right->isShowing());
    closeEditor (*second, right);
}

TEST_F (ZaplingEditorGui, ClosingAnEditorClosesItsOwnMenusAndLeavesOtherInstancesMenusOpen)
{
    auto mine = makeProcessor();
    auto other = makeProcessor();
    mine->sharedData->loadSkinImages();
    auto myEditor = openEditor (*mine);
    auto otherEditor = openEditor (*other);
    showOnDesktop (*myEditor, 0, 0);
    showOnDesktop (*otherEditor, 760, 0);

    // A menu closes itself once no window of the process has the keyboard focus (the user went
    // to another program); here, without a window manager, give it to one of ours.
    ASSERT_TRUE (zapling::test::giveKeyboardFocus (*otherEditor));

    ASSERT_EQ (numModalMenus(), 0);

    // Each menu reports the result it was closed with; -1 while it is open.
    int results[4] = { -1, -1, -1, -1 };
    auto show = [&] (int which, juce::LookAndFeel* lookAndFeel, juce::Component* target)
    {
        juce::PopupMenu menu;
        menu.addItem (1, "one");
        menu.addItem (2, "two");
        menu.setLookAndFeel (lookAndFeel);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target),
                            [&results, which] (int result) { results[which] = result; });
    };

    show (0, mine->lookAndFeel.get(), myEditor->window.get());        // aimed at my window
    show (1, mine->productLookAndFeel.get(), nullptr);                 // on the desktop, in my style
    show (2, other->lookAndFeel.get(), otherEditor->window.get());     // the other instance's, likewise
    show (3, other->productLookAndFeel.get(), otherEditor.get());
    pumpFor (100);
    ASSERT_EQ (numModalMenus(), 4);

    closeEditor (*mine, myEditor);
    pumpFor (200);

    EXPECT_EQ (results[0], 0) << "closed, nothing chosen";
    EXPECT_EQ (results[1], 0);
    EXPECT_EQ (results[2], -1) << "the other instance's menu stays open";
    EXPECT_EQ (results[3], -1);
    EXPECT_EQ (numModalMenus(), 2);

    juce::PopupMenu::dismissAllActiveMenus();
    pumpFor (200);
    closeEditor (*other, otherEditor);
}

TEST_F (ZaplingEditorGui, FiftyOpeningsAndClosingsWithReTintsRunningDuringSomeCloses)
{
    // Under the address sanitizer this shows any completion that reaches a window after it
    // was deleted; in every build, that the last window still gets its skin right.
    Watchdog watchdog (1200);
    constexpr int cycles = 50;
    const float brightnesses[] = { 0.1f, -0.2f, 0.0f, 0.25f };

    auto processor = makeProcessor();
    int tints = 0;

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        SCOPED_TRACE (cycle);
        auto editor = openEditor (*processor);
        showOnDesktop (*editor, 0, 0);
        pumpFor (cycle % 5 == 0 ? 40 : 5);

        // Every third window starts a re-tint and closes while it runs.
        if (cycle % 3 == 1)
        {
            processor->brightness = brightnesses[tints++ % 4];
            editor->window->updateGraphics();
            EXPECT_TRUE (editor->window->isWaitingForSkin());
        }

        closeEditor (*processor, editor);
    }

    // The last re-tint's values hold once every pass is done; a new window shows them.
    auto editor = openEditor (*processor);
    showOnDesktop (*editor, 0, 0);
    ASSERT_TRUE (pumpUntil ([&] { return ! editor->window->isWaitingForSkin(); }));
    processor->sharedData->waitForThreadToExit (-1);
    pumpFor (50);

    const auto last = brightnesses[(tints - 1) % 4];
    const auto untinted = decodeEmbedded ("background.png");
    const auto expected = last == 0.0f ? untinted : SharedData::applyBrightnessContrast (untinted, last, 0.0f);
    const auto shown = editor->window->background.getImage();
    ASSERT_TRUE (shown.isValid());

    for (auto p : { juce::Point<int> (100, 100), juce::Point<int> (700, 500), juce::Point<int> (1400, 850) })
        EXPECT_EQ (shown.getPixelAt (p.x, p.y), expected.getPixelAt (p.x, p.y)) << p.toString();

    closeEditor (*processor, editor);
}
} // namespace

TEST_F (ZaplingEditorGui, AnIdleOpenEditorRunsNoTimerAndItsTimerThreadEndsAfterItCloses)
{
    Watchdog watchdog (600);
    auto processor = makeProcessor();
    auto otherProcessor = makeProcessor();
    auto first = openEditor (*processor);
    auto second = openEditor (*otherProcessor);
    showOnDesktop (*first, 0, 0);
    showOnDesktop (*second, 760, 0);
    ASSERT_TRUE (pumpUntil ([&] { return ! first->window->isWaitingForSkin() && ! second->window->isWaitingForSkin(); }));

    // Their start-up work, done once: the lock marks a second in, the settings a moment later.
    for (auto* editor : { first.get(), second.get() })
    {
        editor->window->timerCallback (ZaplingPluginWindow::lockMarksTimerId);
        editor->timerCallback();
    }

    // From then on nothing of the framework's counts time for them: no frame timer of their
    // windows, no timer of their own. The windows' synchronisation and the pacer's look at them
    // share the clock's one period, and run.
    EXPECT_EQ (orbel::FrameworkTimerThread::countRunningTimers(), 0);
    EXPECT_EQ (orbel::WindowClock::getInstance().getNumPeriods(), 1);
    EXPECT_TRUE (first->window->isSynchronising() && second->window->isSynchronising());
    EXPECT_TRUE (orbel::RepaintPacer::getInstance().isLooking());

    // What the host moves is still shown: the knob follows its parameter at the next ticks.
    auto* cutoff = first->window->cutoffKnob.parameter;
    ASSERT_NE (cutoff, nullptr);
    cutoff->setValueNotifyingHost (cutoff->getValue() > 0.5f ? 0.1f : 0.9f);
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (first->window->cutoffKnob.getValue() - cutoff->getValue()) < 1.0e-6; }, 5000));

    // Closed, the editors leave nothing waking: the framework's timer thread ends (once its last
    // timers, the fading of whatever was showing, are over), and the clock stops.
    closeEditor (*processor, first);
    closeEditor (*otherProcessor, second);
    EXPECT_TRUE (pumpUntil ([] { return ! orbel::FrameworkTimerThread::exists(); }, 20000));
    EXPECT_TRUE (pumpUntil ([] { return ! orbel::WindowClock::getInstance().isRunning(); }, 5000));
    EXPECT_FALSE (orbel::RepaintPacer::getInstance().isInUse());
}
