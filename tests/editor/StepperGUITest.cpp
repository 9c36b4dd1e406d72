/*
 * Checks the step sequencer panel by setting its controls and calling its mouse, button and menu
 * handlers directly, then reading back values, texts and the edit it hands out. The fixture
 * listens to the panel in two ways, counting its change messages and logging its action messages.
 * Both kinds arrive asynchronously, so a test has to run the message loop before it looks at
 * either. The fixture tests need no window; the last test opens a real one and is skipped without
 * a display.
 */
#include "tests/editor/PanelTestSupport.h"

#include "editor/StepperGUI.h"

using namespace zapling::test;

namespace
{
// GoogleTest builds a new fixture for each test, so every test starts with an untouched panel, a
// count of 0 and an empty log.
struct StepperGUITest : ::testing::Test
{
    StepperGUITest()
    {
        panel.addChangeListener (&changes);
        panel.addActionListener (&actions);
    }

    // Members are destroyed in reverse order, so both listeners go before the panel. Deregistering
    // here keeps the panel from holding pointers to dead listeners.
    ~StepperGUITest() override
    {
        panel.removeChangeListener (&changes);
        panel.removeActionListener (&actions);
    }

    // Delivers what is pending and returns the running total, not the number since the last call.
    // Tests therefore take a "before" value and compare with it. Changes sent between two pumps
    // are merged into one callback by the broadcaster.
    int changesSent()
    {
        pump();
        return changes.count;
    }

    /** The rows of the rate menu as "name #id" with a "*" for the ticked one. */
    juce::StringArray rateMenuRows() const
    {
        juce::StringArray rows;
        // The rows come in menu order, so row r belongs to item id r + 1.
        for (juce::PopupMenu::MenuItemIterator it (panel.rateMenu); it.next();)
            rows.add (it.getItem().text + " #" + juce::String (it.getItem().itemID) + (it.getItem().isTicked ? "*" : ""));
        return rows;
    }

    StepperGUI panel;
    ChangeCounter changes;
    MessageLog actions;
};
} // namespace

TEST_F (StepperGUITest, LayoutFollowsTheLaneGrid)
{
    EXPECT_EQ (panel.getBounds().getWidth(), 473);
    EXPECT_EQ (panel.getBounds().getHeight(), 325);
    EXPECT_EQ (panel.background.getBounds(), juce::Rectangle<int> (0, 0, 473, 305));
    EXPECT_TRUE (panel.background.getImage().isValid());
    EXPECT_EQ (panel.rateButton.getBounds(), juce::Rectangle<int> (372, 23, 60, 15));
    EXPECT_EQ (panel.rateButton.getButtonText(), "BAR");

    // The step grid repeats every 36 pixels, 32 for the control and 4 for the gap. The last column
    // starts at 119 + 36 * 7 = 371 and ends at 403, left of the randomizers at 410.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (panel.stepLamps[(size_t) k].getBounds(), juce::Rectangle<int> (119 + 36 * k, 51, 32, 5)) << "lamp " << k;

    // Indexed by lane. The widest switch ends at 48 + 56 = 104, clear of the first step at 119.
    const int switchWidths[] { 43, 56, 56, 36, 43, 56, 43 };
    for (int lane = 0; lane < 7; ++lane)
    {
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ (panel.slidersOf (lane)[(size_t) k].getBounds(), juce::Rectangle<int> (119 + 36 * k, 60 + 32 * lane, 32, 25))
                << "lane " << lane << " step " << k;
        // Switches and randomizers are 19 high against 25 for the sliders, so starting 3 pixels
        // lower centres them in the lane.
        EXPECT_EQ (panel.switchOf (lane).getBounds(), juce::Rectangle<int> (48, 63 + 32 * lane, switchWidths[lane], 19)) << "lane " << lane;
        EXPECT_EQ (panel.randomizerOf (lane).getBounds(), juce::Rectangle<int> (410, 63 + 32 * lane, 21, 19)) << "lane " << lane;
        EXPECT_TRUE (panel.switchOf (lane).getClickingTogglesState()) << "lane switches toggle";
    }
    // Comparing addresses shows that the lane accessors return the named members themselves, not
    // copies.
    EXPECT_EQ (&panel.slidersOf (0), &panel.pitchSliders);
    EXPECT_EQ (&panel.slidersOf (6), &panel.glideSliders);
    EXPECT_EQ (&panel.switchOf (5), &panel.sampleRateSwitch);
    EXPECT_EQ (&panel.randomizerOf (4), &panel.waveRandom);
}

TEST_F (StepperGUITest, EachLaneCountsInItsRangeAndShowsItsText)
{
    struct Case
    {
        int lane;
        double lowest, highest, reset;
        std::vector<std::pair<double, const char*>> texts;
    };
    // Custom waves take the numbers from 18 up, so 18 reads "Cst1" and 18 + 7 = 25 reads "Cst8",
    // the top of the wave lane.
    const std::vector<Case> cases {
        { 0, -24, 24, 0, { { 12, "+12" }, { 0, "0" }, { -7, "-7" } } },
        { 1, 0, 100, 100, { { 100, "100%" }, { 0, "0%" } } },
        { 2, 0, 100, 100, { { 37, "37%" } } },
        { 3, 0, 100, 0, { { 5, "5%" } } },
        { 4, 0, 25, 1, { { 0, "Tri" }, { 10, "Str" }, { 14, "Mtr" }, { 16, "Nois2" }, { 18, "Cst1" }, { 25, "Cst8" } } },
        { 5, 1, 50, 1, { { 1, "1x" }, { 50, "50x" } } },
        { 6, 0, 100, 0, { { 49, "49%" } } },
    };

    for (const auto& c : cases)
    {
        auto& s = panel.slidersOf (c.lane)[3];
        EXPECT_EQ (s.getMinimum(), c.lowest) << "lane " << c.lane;
        EXPECT_EQ (s.getMaximum(), c.highest) << "lane " << c.lane;
        EXPECT_EQ (s.getInterval(), 1.0);
        EXPECT_EQ (s.getDoubleClickReturnValue(), c.reset) << "lane " << c.lane;
        // This has to come before the loop below, which overwrites the starting value.
        EXPECT_EQ (s.getValue(), c.reset) << "a new panel shows the reset values";
        EXPECT_EQ (s.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        for (const auto& [value, text] : c.texts)
        {
            s.setValue (value, juce::dontSendNotification);
            EXPECT_EQ (s.getDisplayText(), text) << "lane " << c.lane;
        }
    }
}

TEST_F (StepperGUITest, CtrlClickResetsAStepAndARightClickDoesNothing)
{
    auto& volume = panel.volumeSliders[2];
    // Any value other than the reset value 100 will do, so that a reset is visible.
    volume.setValue (40.0, juce::dontSendNotification);
    const int before = changesSent();

    volume.mouseDown (Mouse::at (volume, 16, 12, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    volume.mouseUp (Mouse::at (volume, 16, 12));
    EXPECT_EQ (volume.getValue(), 40.0);

    volume.mouseDown (Mouse::at (volume, 16, 12, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier)));
    volume.mouseUp (Mouse::at (volume, 16, 12));
    EXPECT_EQ (volume.getValue(), 100.0);
    EXPECT_EQ (changesSent(), before + 1);

    // Alt-click does the same on the pitch lane, back to 0.
    auto& pitch = panel.pitchSliders[0];
    pitch.setValue (-5.0, juce::dontSendNotification);
    pitch.mouseDown (Mouse::at (pitch, 16, 12, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier)));
    EXPECT_EQ (pitch.getValue(), 0.0);

    // A plain drag upwards counts up.
    auto& cutoff = panel.cutoffSliders[5];
    cutoff.setValue (50.0, juce::dontSendNotification);
    cutoff.mouseDown (Mouse::at (cutoff, 16, 12, leftButton));
    // The drag runs 42 pixels up, from y = 12 to y = -30, beyond the slider's own top. The press
    // position is passed explicitly because the helper otherwise takes the current position as the
    // press, which would make a drag of no length.
    cutoff.mouseDrag (Mouse::at (cutoff, { 16.0f, -30.0f }, leftButton, { 16.0f, 12.0f }));
    cutoff.mouseUp (Mouse::at (cutoff, 16, -30));
    // Only the direction is checked; the amount depends on the slider's drag sensitivity.
    EXPECT_GT (cutoff.getValue(), 50.0);
}

TEST_F (StepperGUITest, RateMenuNamesTicksAndSetsTheElevenRates)
{
    EXPECT_EQ (rateMenuRows(), juce::StringArray ({ "BAR #1*", "1/2 #2", "1/2T #3", "1/4 #4", "1/4T #5", "1/8 #6", "1/8T #7",
                                                    "1/16 #8", "1/16T #9", "1/32 #10", "1/32T #11" }));

    // Rates are fractions of a bar, in item order. A "T" rate is two thirds of the plain one: 1/2T
    // is 1/2 * 2/3 = 1/3, and 1/32T is 1/48.
    const float bars[] { 1.0f, 1.0f / 2, 1.0f / 3, 1.0f / 4, 1.0f / 6, 1.0f / 8, 1.0f / 12, 1.0f / 16, 1.0f / 24, 1.0f / 32, 1.0f / 48 };
    // Item 1 is ticked at the start, so counting down from 11 makes every choice differ from the
    // one before, the first included.
    for (int item = 11; item >= 1; --item)
    {
        const int before = changesSent();
        panel.rateMenuItemChosen (item);
        EXPECT_FLOAT_EQ (panel.rate, bars[item - 1]) << "item " << item;
        EXPECT_EQ (panel.rateButton.getButtonText(), StepperGUI::kRateNames[(size_t) item - 1]);
        const auto rows = rateMenuRows();
        // Looks at every row, so a tick left behind on the previous item fails as well.
        for (int row = 0; row < rows.size(); ++row)
            EXPECT_EQ (rows[row].endsWith ("*"), row == item - 1) << "item " << item << " row " << row;
        EXPECT_EQ (changesSent(), before + 1);
    }

    panel.rateMenuItemChosen (9);
    EXPECT_FLOAT_EQ (panel.rate, 1.0f / 24.0f);
    EXPECT_EQ (panel.rateButton.getButtonText(), "1/16T");

    // A dismissed menu changes nothing; a rate between the windows keeps the last name and tick.
    const int before = changesSent();
    // 0 is the result a JUCE popup menu gives when it closes without a choice, which is why item
    // ids start at 1.
    panel.rateMenuItemChosen (0);
    EXPECT_FLOAT_EQ (panel.rate, 1.0f / 24.0f);
    EXPECT_EQ (changesSent(), before);
    // 0.2 lies between 1/4 (0.25) and 1/6 (about 0.167).
    panel.rate = 0.2f;
    panel.updateRateMenu();
    EXPECT_EQ (panel.rateButton.getButtonText(), "1/16T");
    EXPECT_TRUE (rateMenuRows()[8].endsWith ("*"));

    // The processor's own step rates (StepperRate values) all have a name.
    for (float r : ZaplingAudioProcessor::kStepRates)
        EXPECT_GT (StepperGUI::rateItemFor (r), 0) << r;
    EXPECT_EQ (StepperGUI::rateItemFor (0.0f), 0);
}

TEST_F (StepperGUITest, OnlyClicksNearTheEdgeAskToClose)
{
    // Width 473 and height 325: within 34 pixels means x <= 34, x >= 439, y <= 34, y >= 291.
    const std::vector<std::pair<juce::Point<int>, bool>> clicks {
        { { 10, 150 }, true },  { { 34, 150 }, true },   { { 35, 150 }, false },  { { 200, 150 }, false },
        { { 439, 150 }, true }, { { 438, 150 }, false }, { { 200, 34 }, true },   { { 200, 35 }, false },
        { { 200, 291 }, true }, { { 200, 290 }, false }, { { 200, 320 }, true },  { { 472, 324 }, true },
    };
    for (const auto& [p, closes] : clicks)
    {
        // The log keeps growing within a test, so it is emptied before each click.
        actions.messages.clear();
        panel.mouseDown (Mouse::at (panel, p.x, p.y, leftButton));
        pump();
        EXPECT_EQ (actions.messages, closes ? juce::StringArray ({ "closestepper" }) : juce::StringArray())
            << p.x << ", " << p.y;
    }

    // A click lands on the panel itself only where no control is: the background lets clicks
    // through, the sliders and buttons keep theirs.
    panel.setVisible (true);
    // JUCE finds nothing at a point of an invisible component, hence the setVisible call before
    // these lookups.
    EXPECT_EQ (panel.getComponentAt (200, 150), &panel);
    EXPECT_EQ (panel.getComponentAt (10, 150), &panel);
    EXPECT_EQ (panel.getComponentAt (120, 61), &panel.pitchSliders[0]);
    EXPECT_EQ (panel.getComponentAt (50, 65), &panel.pitchSwitch);
    // Lane 5 starts its randomizer at y = 63 + 32 * 5 = 223, so (412, 230) falls inside its 21 x
    // 19 area.
    EXPECT_EQ (panel.getComponentAt (412, 230), &panel.sampleRateRandom);
    EXPECT_EQ (panel.getComponentAt (380, 25), &panel.rateButton);
}

TEST_F (StepperGUITest, RandomizersDrawInsideTheirLanesAndNeverACustomWave)
{
    // The fixed seed makes the draws repeatable. The exact extremes expected below depend on it,
    // so changing the order or number of draws may call for another seed or more rounds.
    panel.random.setSeed (160);
    struct Case
    {
        juce::Button* randomizer;
        std::array<NumSlider, 8>* sliders;
        int lowest, highest;
    };
    // Pitch, volume, resonance and sample rate end one below their slider's maximum, for example
    // 23 of 24. The wave lane stops at 16, below the custom waves that start at 18.
    const std::vector<Case> cases {
        { &panel.pitchRandom, &panel.pitchSliders, -24, 23 },
        { &panel.volumeRandom, &panel.volumeSliders, 0, 99 },
        { &panel.resonanceRandom, &panel.resonanceSliders, 0, 99 },
        { &panel.waveRandom, &panel.waveSliders, 0, 16 },
        { &panel.sampleRateRandom, &panel.sampleRateSliders, 1, 49 }, // a draw of 0 shows as the minimum 1
        { &panel.glideRandom, &panel.glideSliders, 0, 49 },
    };

    for (const auto& c : cases)
    {
        // Both start outside every lane's range, so the first value drawn replaces them.
        int lowestSeen = 1000, highestSeen = -1000;
        for (int round = 0; round < 60; ++round)
        {
            const int before = changesSent();
            panel.buttonClicked (c.randomizer);
            EXPECT_GT (changesSent(), before);
            for (auto& s : *c.sliders)
            {
                const int v = (int) s.getValue();
                ASSERT_EQ ((double) v, s.getValue()) << "whole numbers only";
                lowestSeen = std::min (lowestSeen, v);
                highestSeen = std::max (highestSeen, v);
            }
        }
        // Equality rather than a bound: the 60 * 8 = 480 draws of a lane must reach both ends and
        // never pass them.
        EXPECT_EQ (lowestSeen, c.lowest) << c.randomizer->getName();
        EXPECT_EQ (highestSeen, c.highest) << c.randomizer->getName();
    }
}

TEST_F (StepperGUITest, LampsAndSwitchesReportEveryClick)
{
    // The casts give the braced list the single element type that the loop needs.
    for (auto* button : { (juce::Button*) &panel.stepLamps[3], (juce::Button*) &panel.stepLamps[0], (juce::Button*) &panel.glideSwitch })
    {
        const int before = changesSent();
        panel.buttonClicked (button);
        EXPECT_EQ (changesSent(), before + 1);
    }

    // A click on a switch toggles it and reports through the listener.
    const int before = changesSent();
    // The synchronous notification reaches the panel before this call returns; the panel's own
    // change message still waits for the pump.
    panel.cutoffSwitch.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (changesSent(), before + 1);
    EXPECT_TRUE (panel.getEdit().switches[ZaplingAudioProcessor::cutoffLane]);
}

TEST_F (StepperGUITest, EditCarriesEveryStepCutToWholeNumbersEverySwitchAndTheRate)
{
    // The values are set silently, so the edit must come from what the controls hold, not from
    // slider callbacks.
    panel.pitchSliders[2].setValue (12.0, juce::dontSendNotification);
    panel.waveSliders[7].setValue (14.0, juce::dontSendNotification);
    panel.sampleRateSliders[0].setValue (50.0, juce::dontSendNotification);
    panel.volumeSwitch.setToggleState (true, juce::dontSendNotification);
    panel.rateMenuItemChosen (8);

    const auto edit = panel.getEdit();
    EXPECT_EQ (edit.steps[ZaplingAudioProcessor::pitchLane], (std::array<int, 8> { 0, 0, 12, 0, 0, 0, 0, 0 }));
    // Untouched steps carry their lane's reset value: 100 for volume here, 1 for the waveform
    // below.
    EXPECT_EQ (edit.steps[ZaplingAudioProcessor::volumeLane][4], 100);
    EXPECT_EQ (edit.steps[ZaplingAudioProcessor::waveformLane][7], 14);
    EXPECT_EQ (edit.steps[ZaplingAudioProcessor::waveformLane][0], 1);
    EXPECT_EQ (edit.steps[ZaplingAudioProcessor::sampleRateLane][0], 50);
    EXPECT_EQ (edit.switches, (std::array<bool, 7> { false, true, false, false, false, false, false }));
    EXPECT_FLOAT_EQ (edit.rate, 1.0f / 16.0f);
}

//==============================================================================================
// With a display: the rate button opens the menu against itself.
TEST (StepperGUIGui, RateButtonOpensTheRateMenu)
{
    // Being a plain TEST without the fixture, this asks for the display before any panel is built.
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    StepperGUI panel;
    panel.addToDesktop (0);
    panel.setVisible (true);
    // A JUCE popup menu closes itself when no component of the application has the focus, so the
    // panel needs it first.
    ASSERT_TRUE (giveKeyboardFocus (panel));
    ChangeCounter changes;
    panel.addChangeListener (&changes);

    panel.rateButton.triggerClick();
    // The click is posted, not run at once, and an open menu counts as a modal component, so
    // waiting for one shows that the menu has opened.
    ASSERT_TRUE (pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }));
    EXPECT_GE (changes.count, 1);

    juce::PopupMenu::dismissAllActiveMenus();
    // Waits until the menu is really gone, so that it cannot outlive the panel it was opened
    // against.
    ASSERT_TRUE (pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    EXPECT_EQ (panel.rateButton.getButtonText(), "BAR") << "a dismissed menu changes nothing";
    panel.removeChangeListener (&changes);
}
