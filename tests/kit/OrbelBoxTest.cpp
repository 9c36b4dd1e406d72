/*
 * Tests a combo box tied to a parameter: following it, setting it, stepping with the arrow zones,
 * lists too short to step through, and the lock and learn menus. Presses are made by calling the
 * mouse handlers directly. Choices, delayed steps and action messages arrive through the message
 * loop, so the tests pump it before they check the result. Menus go to a catcher, which lets a
 * test answer them by item id, and the box's messages go to a log.
 */
#include "tests/kit/WidgetTestSupport.h"

#include "kit/OrbelBox.h"

using namespace zapling::test;
using orbel::OrbelBox;

namespace
{
class OrbelBoxTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        window.setBounds (0, 0, 750, 452);
        window.setVisible (true);
    }

    // The height is fixed, so x alone decides which arrow zone is hit. The release carries no
    // flags, as the button is up by then.
    void press (OrbelBox& box, float x, int keyFlags = juce::ModifierKeys::leftButtonModifier)
    {
        box.mouseDown (Mouse::at (box, { x, 5.0f }, juce::ModifierKeys (keyFlags)));
        box.mouseUp (Mouse::at (box, { x, 5.0f }, {}));
    }

    juce::Component window;
    MenuCatcher menus;
    MessageLog log;
};

TEST_F (OrbelBoxTest, FollowsItsParameterAndSetsItWhenTheUserChooses)
{
    auto& filterMode = parameter (Parameter::FilterMode);
    // Set before the box exists, to show that setUp takes over the current value: 1.0 in a list of
    // two is the second item, whose id is 2 because ids count from 1.
    filterMode.setValueNotifyingHost (1.0f);
    OrbelBox box;
    window.addAndMakeVisible (box);
    box.setUp (&filterMode, { "LOWPASS", "HIGHPASS" }, { 10, 10, 100, 20 });

    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_EQ (box.getText(), "HIGHPASS");

    filterMode.setValueNotifyingHost (0.0f);
    box.updateFromParameter (false);
    EXPECT_EQ (box.getSelectedId(), 1);

    // The user's choice (from the popup) goes to the parameter.
    box.setSelectedId (2, juce::sendNotificationAsync);
    EXPECT_TRUE (pumpUntil ([&] { return filterMode.getValue() == 1.0f; }));

    // Right after a step the synchronisation leaves the box alone; forced, it follows.
    box.step (1);
    // The step has wrapped from the second item to the first. The parameter is then moved to 1.0,
    // and the unforced update must leave the box on id 1.
    filterMode.setValueNotifyingHost (1.0f);
    box.updateFromParameter (false);
    EXPECT_EQ (box.getSelectedId(), 1);
    // The step's own change may still be on its way to the parameter, so the messages are let
    // through first and 1.0 is set again before the forced update.
    pumpMessages (30);
    filterMode.setValueNotifyingHost (1.0f);
    box.updateFromParameter (true);
    EXPECT_EQ (box.getSelectedId(), 2);
}

TEST_F (OrbelBoxTest, ArrowsStepThroughTheItemsWrappingAndSkippingDisabledOnes)
{
    juce::AudioParameterChoice choice ({ "shape", 1 }, "Shape", { "A", "B", "C", "D" }, 0);
    OrbelBox box;
    window.addAndMakeVisible (box);
    // Two juce::Image objects are equal only when they share the same pixel data, so four separate
    // pictures show exactly which one is on display.
    juce::Array<juce::Image> pictures;

    for (int i = 0; i < 4; ++i)
        pictures.add (juce::Image (juce::Image::RGB, 4 + i, 4, true));

    box.setUp (&choice, { "A", "B", "C", "D" }, { 0, 0, 100, 20 }, pictures);
    box.setArrowMode (OrbelBox::threeZoneArrows, 2);
    ASSERT_NE (box.leftArrow, nullptr);
    EXPECT_TRUE (box.leftArrow->isVisible());

    // Three zones of a 100-pixel box: 0..20 back, 80..100 on; each step waits for the last.
    const struct
    {
        float x;
        const char* text;
    } presses[] = { { 90.0f, "B" }, { 85.0f, "C" }, { 99.0f, "D" }, { 95.0f, "A" }, { 5.0f, "D" }, { 20.0f, "C" } };

    // Starting at A, the first three presses go on to B, C and D, and 95 wraps round to A. Then 5
    // goes back, wrapping to D, and 20, still inside the back zone, leads to C.
    for (const auto& p : presses)
    {
        SCOPED_TRACE (p.x);
        press (box, p.x);
        EXPECT_TRUE (pumpUntil ([&] { return box.getText() == p.text; }, 2000));
        EXPECT_EQ (box.itemImageView.getImage(), pictures[box.getSelectedItemIndex()]);
        // A step made while the guard timer runs is held back, so each press waits until it has
        // stopped.
        pumpUntil ([&] { return ! box.isTimerRunning (OrbelBox::stepGuardTimer); }, 1000);
    }

    EXPECT_TRUE (pumpUntil ([&] { return choice.getIndex() == 2; }));

    // Disabled items are skipped; two zones: left half back, right half on.
    box.setItemEnabled (4, false);
    box.setArrowMode (OrbelBox::twoZoneArrows, 2);
    // The box is on C and id 4, which is D, is disabled. A press at 60 therefore passes over D and
    // wraps to A, and the one at 40 goes back from A, past D again, to C.
    press (box, 60.0f);
    EXPECT_TRUE (pumpUntil ([&] { return box.getText() == "A"; }, 2000));
    pumpUntil ([&] { return ! box.isTimerRunning (OrbelBox::stepGuardTimer); }, 1000);
    press (box, 40.0f);
    EXPECT_TRUE (pumpUntil ([&] { return box.getText() == "C"; }, 2000));

    // A second step within 100 ms waits its turn and then lands.
    pumpUntil ([&] { return ! box.isTimerRunning (OrbelBox::stepGuardTimer); }, 1000);
    box.step (-1);
    box.step (-1);
    // From C the first step back lands on B at once; the second is held back and reaches A later.
    EXPECT_EQ (box.getText(), "B");
    EXPECT_TRUE (pumpUntil ([&] { return box.getText() == "A"; }, 2000));
}

TEST_F (OrbelBoxTest, ListsOfOneItemOrNoneNeverDivideByZero)
{
    for (int n : { 0, 1 })
    {
        SCOPED_TRACE (n);
        EXPECT_EQ (OrbelBox::indexForValue (0.7f, n), 0);
        EXPECT_EQ (OrbelBox::valueForIndex (0, n), 0.0f);
    }

    EXPECT_EQ (OrbelBox::indexForValue (0.7f, 4), 2);
    // Index 2 of five items is 2 / 4 = 0.5, a division by the last index. For a single item that
    // index is 0, which is why short lists need their own answer.
    EXPECT_FLOAT_EQ (OrbelBox::valueForIndex (2, 5), 0.5f);

    auto& filterMode = parameter (Parameter::FilterMode);
    OrbelBox one;
    window.addAndMakeVisible (one);
    one.setUp (&filterMode, { "ONLY" }, { 0, 0, 100, 20 });
    one.setArrowMode (OrbelBox::threeZoneArrows, 2);
    press (one, 95.0f);
    one.mouseWheelMove (Mouse::at (one, { 50.0f, 5.0f }), Mouse::notch (1.0f));
    // 150 ms is longer than the 100 ms for which a second step is held back, so a delayed one
    // would also have run by now.
    pumpMessages (150);
    EXPECT_EQ (one.getText(), "ONLY");

    OrbelBox none;
    none.setUp (&filterMode, {}, { 0, 0, 100, 20 });
    none.step (1);
    // Id 0 is how a JUCE combo box says that nothing is selected.
    EXPECT_EQ (none.getSelectedId(), 0);
}

TEST_F (OrbelBoxTest, LockAndLearnMenusSendTheirMessages)
{
    auto& filterMode = parameter (Parameter::FilterMode);
    OrbelBox box;
    window.addAndMakeVisible (box);
    box.setUp (&filterMode, { "LOWPASS", "HIGHPASS" }, { 0, 0, 100, 20 });
    box.addActionListener (&log);

    // Not lockable: a right click is ignored.
    press (box, 50.0f, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (menus.shown, 0);

    box.lockable = true;
    press (box, 50.0f, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (describeMenu (menus.lastMenu), "Lock #5 [icon]\n---\nLock All #7\nUnlock All #8\n");

    // With learning off, the lock items stood at the top level of the menu. With both on, each
    // group moves into its own submenu, and a learn state of 1 offers to stop learning.
    box.midiLearnable = true;
    box.midiLearnState = 1;
    press (box, 50.0f, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (describeMenu (menus.lastMenu), "Parameter Lock >\n  Lock #5 [icon]\n  ---\n  Lock All #7\n  Unlock All #8\n---\n"
                                              "MIDI Learn >\n  Learning... #9 (disabled)\n  Stop Learning #10\n---\n");

    const struct
    {
        int id;
        const char* message;
        bool locked, randomLocked;
        int learnState;
    } cases[] = {
        { 5, "LockParameterUpdate", true, true, 1 },  { 6, "LockParameterUpdate", false, false, 1 },
        { 1, "LockRandomUpdate", false, true, 1 },     { 2, "LockRandomUpdate", false, false, 1 },
        { 3, "LockRandomAll", false, false, 1 },       { 4, "unLockRandomAll", false, false, 1 },
        { 7, "LockParameterAll", false, false, 1 },    { 8, "unLockParameterAll", false, false, 1 },
        { 10, "midiLearnCancel", false, false, 0 },    { 9, "midiLearning", false, false, 1 },
        { 11, "removeMidiLearned", false, false, 0 },
    };

    // The rows run in order on the same box, so each starts from the state the last one left. Id 5
    // locks both flags and 6 clears them; 1 sets only the random lock and 2 clears it. The "All"
    // items send their message but leave this box's own flags alone. Id 10 ends learning, 9 starts
    // it and 11 ends it again.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Emptied each time, so that the comparison below demands exactly one message for each
        // choice.
        log.messages.clear();
        press (box, 50.0f, juce::ModifierKeys::rightButtonModifier);
        menus.choose (c.id);
        pumpMessages (30);
        EXPECT_EQ (log.messages, juce::StringArray (c.message));
        EXPECT_EQ (box.locked, c.locked);
        EXPECT_EQ (box.lockIcon.isVisible(), c.locked);
        EXPECT_EQ (box.randomLocked, c.randomLocked);
        EXPECT_EQ (box.midiLearnState, c.learnState);
    }

    // Checked after the last row, id 11, which sends "removeMidiLearned".
    EXPECT_TRUE (box.learnRemoved);
    box.removeActionListener (&log);
}

} // namespace
