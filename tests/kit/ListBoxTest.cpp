/*
 * Drives list selectors, one kind showing text and the other pictures, through direct mouse and
 * wheel calls, and checks selection, popup menu, change messages and locking. A test fills a box,
 * makes the first selection by force and without a message, and then acts on it. Popups are caught
 * by the fixture and the test chooses an item id itself: an id is the item's index plus one, and 0
 * stands for dismissal. Choices come back as change messages, which a small bridge turns into
 * parameter values, while lock commands arrive in the log as action messages. Messages may wait
 * for the message loop, so tests pump it before they count.
 */
#include "tests/kit/WidgetTestSupport.h"

#include "kit/ImageBox.h"
#include "kit/ValueBox.h"

using namespace zapling::test;
using orbel::ImageBox;
using orbel::ValueBox;

namespace
{
// Must hold at least 26 names, because makeWaveBox reads indices 0 to 25 without asking for the
// array's size. Index 5, the item it starts with, is "Sine".
const char* const kWaveNames[] = { "Triangle", "Square", "Pulse 25", "Pulse 12.5", "Saw", "Sine", "Voice",
                                   "EPiano", "Guitar", "Bell", "String", "Transistor", "Duck", "Matrix",
                                   "Motor", "Noise", "Noise 2", "Noise 3", "Custom 1", "Custom 2",
                                   "Custom 3", "Custom 4", "Custom 5", "Custom 6", "Custom 7", "Custom 8" };

/** Sets the box's parameter from its change messages, as the plug-in window does. */
struct ChoiceBridge : juce::ChangeListener
{
    // Keeps references to the box and the parameter and unregisters in the destructor, so a bridge
    // must be declared after its box: locals are destroyed in reverse order, and the box is then
    // still there to unregister from.
    ChoiceBridge (orbel::ListSelector& b, juce::AudioProcessorParameter& p) : box (b), parameter (p) { box.addChangeListener (this); }
    ~ChoiceBridge() override { box.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        ++changes;
        // Reads the selection when the message is delivered, not when it was sent, so a selection
        // moved back in between would write the old value. With nothing selected, index -1,
        // juce::Array's operator[] yields 0.0f.
        parameter.setValueNotifyingHost (box.values[box.selectedIndex]);
    }

    orbel::ListSelector& box;
    juce::AudioProcessorParameter& parameter;
    // Counts deliveries, not requests: the framework merges asynchronous change messages that are
    // still pending.
    int changes = 0;
};

class ListBoxTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        window.setBounds (0, 0, 750, 452);
        window.setVisible (true);
    }

    /** The LFO-destination box of the main panel. */
    void makeDestinationBox (ValueBox& box)
    {
        window.addAndMakeVisible (box);
        box.addItem ("PITCH", 0.0f);
        box.addItem ("VOLUME", 0.15f);
        box.addItem ("CUTOFF", 0.25f);
        box.addItem ("DOWNSAMPLE", 0.35f);
        // Forced, so that the first item is applied whatever index the box starts with, and
        // without send, so that setting up is not reported as a choice.
        box.setSelectedIndex (0, false, true);
        box.setBounds (184, 117, 87, 22);
        box.addActionListener (&log);
    }

    /** The oscillator-wave box: 26 items without pictures. */
    void makeWaveBox (ImageBox& box)
    {
        window.addAndMakeVisible (box);

        // Values run from 0.02 for the first item to 0.52 for the last; item 5, selected below,
        // has 0.12. The empty image leaves each item with its name alone.
        for (int i = 0; i < 26; ++i)
            box.addItem (kWaveNames[i], {}, 0.02f * (float) (i + 1));

        box.setSelectedIndex (5, false, true);
        box.setBounds (343, 215, 64, 57);
    }

    void press (juce::Component& box, int keyFlags)
    {
        // Calls the handler directly, so no window on the desktop and no real pointer is needed.
        // The flags decide which menu the box opens.
        box.mouseDown (Mouse::at (box, { 10.0f, 10.0f }, juce::ModifierKeys (keyFlags)));
    }

    static void wheel (juce::Component& box, float deltaY)
    {
        box.mouseWheelMove (Mouse::at (box, { 10.0f, 10.0f }), Mouse::notch (deltaY));
    }

    // Parent of most of the boxes. These are locals of the test bodies, so they are destroyed, and
    // leave this parent, before the fixture's members go.
    juce::Component window;
    MenuCatcher menus;
    MessageLog log;
};

//==============================================================================
TEST_F (ListBoxTest, SeparatorsSitBetweenItemsWithoutTakingAnIndex)
{
    ValueBox box;
    box.addItem ("=SEPARATOR=", 0.0f); // before any item: never shown
    box.addItem ("A", 0.1f);
    box.addItem ("=SEPARATOR=", 0.0f);
    box.addItem ("B", 0.2f);
    box.addItem ("=SEPARATOR=", 0.0f); // after the last item: never shown
    box.setSelectedIndex (0, false, true);

    EXPECT_EQ (box.getNumItems(), 2);
    EXPECT_EQ (box.values, juce::Array<float> ({ 0.1f, 0.2f }));
    // Each entry is the number of items added before that separator: 0 before A, 1 between A and
    // B, 2 after B. All three are recorded, but only position 1 has an item on either side and
    // reaches the menu.
    EXPECT_EQ (box.separatorPositions, juce::Array<int> ({ 0, 1, 2 }));
    EXPECT_EQ (describeMenu (box.itemMenu), "A #1 (ticked)\n---\nB #2\n");
    EXPECT_EQ (box.valueLabel.getText(), "A");
}

TEST_F (ListBoxTest, PopupChoiceSelectsSendsAChangeAndHoldsOffTheSynchronisation)
{
    auto& destination = parameter (Parameter::LFODest);
    destination.setValueNotifyingHost (0.0f);
    ValueBox box;
    makeDestinationBox (box);
    ChoiceBridge bridge (box, destination);

    press (box, juce::ModifierKeys::leftButtonModifier);
    ASSERT_EQ (menus.shown, 1);
    EXPECT_EQ (describeMenu (menus.lastMenu), "PITCH #1 (ticked)\nVOLUME #2\nCUTOFF #3\nDOWNSAMPLE #4\n");
    EXPECT_EQ (menus.lastOptions->getTargetComponent(), &box);
    EXPECT_EQ (menus.lastOptions->getMinimumWidth(), 87);
    EXPECT_EQ (menus.lastOptions->getMaximumNumColumns(), 1);
    EXPECT_EQ (menus.lastOptions->getStandardItemHeight(), 24);

    // Id 3 is index 2, CUTOFF, whose value 0.25 travels through the bridge to the parameter and on
    // to the processor as destination 2.
    menus.choose (3);
    EXPECT_EQ (box.selectedIndex, 2);
    EXPECT_EQ (box.valueLabel.getText(), "CUTOFF");
    EXPECT_TRUE (pumpUntil ([&] { return bridge.changes == 1; }));
    EXPECT_FLOAT_EQ (destination.getValue(), 0.25f);
    EXPECT_EQ (processor->lfoDestination.load(), 2);

    // For 50 ms the synchronisation cannot move it back; then it can.
    EXPECT_TRUE (box.isTimerRunning());
    box.setSelectedIndex (0, false, false);
    EXPECT_EQ (box.selectedIndex, 2);
    EXPECT_TRUE (pumpUntil ([&] { return ! box.isTimerRunning(); }, 1000));
    // Sent without a message, so the box now shows PITCH while the parameter still holds 0.25 and
    // the bridge's count stays at 1.
    box.setSelectedIndex (0, false, false);
    EXPECT_EQ (box.selectedIndex, 0);

    // Choosing the item already shown still reports it; dismissing reports nothing but guards.
    press (box, juce::ModifierKeys::leftButtonModifier);
    menus.choose (1);
    EXPECT_TRUE (pumpUntil ([&] { return bridge.changes == 2; }));
    pumpUntil ([&] { return ! box.isTimerRunning(); }, 1000);
    press (box, juce::ModifierKeys::leftButtonModifier);
    menus.choose (0);
    EXPECT_TRUE (box.isTimerRunning());
    // Waits longer than the 50 ms guard, so a change message sent either at the dismissal or when
    // the timer ends would have been counted.
    pumpMessages (100);
    EXPECT_EQ (bridge.changes, 2);
    EXPECT_EQ (box.selectedIndex, 0);
}

TEST_F (ListBoxTest, SelectionRequestsWithoutForceChangeOnlyWhatDiffers)
{
    ValueBox box;
    makeDestinationBox (box);
    ChangeCounter changes (box);

    // The same item again: nothing at all (the popup is not even rebuilt).
    box.itemMenu.clear();
    // The emptied menu serves as a probe: a rebuild would put the four items back, so a count of 0
    // shows that the request returned early.
    box.setSelectedIndex (0, true, false);
    EXPECT_EQ (box.itemMenu.getNumItems(), 0);

    // Forced: redrawn and rebuilt, but no message without send.
    box.setSelectedIndex (0, false, true);
    EXPECT_EQ (box.itemMenu.getNumItems(), 4);

    const struct
    {
        int request, selected;
        const char* shown;
    } cases[] = { { 2, 2, "CUTOFF" }, { 9, 3, "DOWNSAMPLE" }, { -4, 0, "PITCH" } };

    // Requests outside the list are clamped to its ends: with four items, 9 becomes 3 and -4
    // becomes 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.request);
        box.setSelectedIndex (c.request, false, false);
        EXPECT_EQ (box.selectedIndex, c.selected);
        EXPECT_EQ (box.valueLabel.getText(), c.shown);
    }

    // The last case left index 0 selected, so 1 differs and, with send set, is reported even
    // though it is not forced.
    box.setSelectedIndex (1, true, false);
    pumpMessages (30);
    EXPECT_EQ (changes.count, 1);

    // An empty box shows "x" and offers no popup.
    ValueBox empty;
    window.addAndMakeVisible (empty);
    // With no items there is nothing to clamp to, so even a forced request for 3 ends at -1.
    empty.setSelectedIndex (3, false, true);
    EXPECT_EQ (empty.valueLabel.getText(), "x");
    EXPECT_EQ (empty.selectedIndex, -1);
    press (empty, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (menus.shown, 0);
}

//==============================================================================
TEST_F (ListBoxTest, EveryWheelNotchMovesOneItemInEitherDirection)
{
    ImageBox waves;
    makeWaveBox (waves);
    ValueBox destinations;
    makeDestinationBox (destinations);

    struct Case
    {
        orbel::ListSelector* box;
        int start;
    };

    // The two boxes cover a long list and a short one, 26 and 4 items, both starting away from the
    // ends so that the first notch can move.
    for (const auto& c : { Case { &waves, 5 }, Case { &destinations, 1 } })
    {
        SCOPED_TRACE (c.box->getNumItems());
        c.box->setSelectedIndex (c.start, false, true);
        ChangeCounter changes (*c.box);
        const auto n = c.box->getNumItems();

        // Down: the next item at every notch, to the last and no further.
        for (int expected = c.start + 1; expected <= n + 1; ++expected)
        {
            wheel (*c.box, -Mouse::x11Notch);
            ASSERT_EQ (c.box->selectedIndex, juce::jmin (expected, n - 1));
        }

        // Up: the previous item at every notch, to the first and no further.
        for (int expected = n - 2; expected >= -2; --expected)
        {
            wheel (*c.box, Mouse::x11Notch);
            ASSERT_EQ (c.box->selectedIndex, juce::jmax (expected, 0));
        }

        pumpMessages (30);
        EXPECT_GE (changes.count, 1);
    }

    // While the popup's guard runs the wheel does nothing.
    waves.setSelectedIndex (5, false, true);
    // Reports a dismissed popup directly, which starts the guard without opening a menu. The box
    // was put back to 5 first because the loop left it at 0, where an upward notch could not move
    // it anyway.
    orbel::ListSelector::itemMenuCallback (0, &waves);
    wheel (waves, Mouse::x11Notch);
    EXPECT_EQ (waves.selectedIndex, 5);
}

TEST_F (ListBoxTest, AWheelChoiceReachesTheOwnerBeforeTheNextSynchronisation)
{
    auto& destination = parameter (Parameter::LFODest);
    destination.setValueNotifyingHost (0.0f);
    ValueBox box;
    makeDestinationBox (box);
    ChoiceBridge bridge (box, destination);

    // The synchronisation, still holding the old value, asks for the old item right after the
    // notch: the choice must have reached the parameter by then, or it is lost.
    wheel (box, -Mouse::x11Notch);
    // Nothing is pumped between the notch and this request, on purpose. Were the change delivered
    // only by the pump below, the bridge could find index 0 again and write 0.0 instead of 0.15.
    box.setSelectedIndex (0, false, false);
    pumpMessages (30);

    EXPECT_EQ (bridge.changes, 1);
    EXPECT_FLOAT_EQ (destination.getValue(), 0.15f);
}

TEST_F (ListBoxTest, ListsOfOneItemOrNoneIgnoreTheWheel)
{
    ValueBox one;
    one.addItem ("only", 0.5f);
    one.setSelectedIndex (0, false, true);

    ChangeCounter changes (one);

    // Tries a single notch and a full unit of travel in both directions, since neither may move or
    // report anything when there is no other item to go to.
    for (float delta : { Mouse::x11Notch, -Mouse::x11Notch, -1.0f, 1.0f })
    {
        wheel (one, delta);
        EXPECT_EQ (one.selectedIndex, 0);
    }

    pumpMessages (30);
    EXPECT_EQ (changes.count, 0);

    ImageBox none;
    none.setSelectedIndex (4, false, true);
    EXPECT_EQ (none.selectedIndex, -1);
    wheel (none, -Mouse::x11Notch);
    EXPECT_EQ (none.selectedIndex, -1);
    EXPECT_FALSE (none.imageView.getImage().isValid());
}

TEST_F (ListBoxTest, ImageBoxShowsThePictureOfItsItemUnlessHidden)
{
    ImageBox lfoWave;
    window.addAndMakeVisible (lfoWave);
    const char* files[] = { "LFO 1.png", "LFO 2.png", "LFO 6.png" };
    juce::Array<juce::Image> pictures;

    for (auto* f : files)
    {
        pictures.add (embeddedPicture (f));
        // The picture has already been added, so size() counts it and the values are 0.1, 0.2 and
        // 0.3.
        lfoWave.addItem (f, pictures.getLast(), 0.1f * (float) pictures.size());
    }

    lfoWave.setBounds (128, 110, 36, 36);
    EXPECT_FALSE (lfoWave.lockable);

    lfoWave.setSelectedIndex (1, false, true);
    // Comparing juce::Image objects tests whether they share the same pixel data, so this holds
    // only if the view shows the very picture that was added, not a copy.
    EXPECT_EQ (lfoWave.imageView.getImage(), pictures[1]);
    EXPECT_EQ (lfoWave.imageView.getBounds(), lfoWave.getLocalBounds());

    lfoWave.imageHidden = true;
    // Hiding affects the picture alone: the selection and the tick in the menu move to item 2,
    // while the view keeps the picture set before.
    lfoWave.setSelectedIndex (2, false, true);
    EXPECT_EQ (lfoWave.selectedIndex, 2);
    EXPECT_EQ (lfoWave.imageView.getImage(), pictures[1]);
    EXPECT_EQ (describeMenu (lfoWave.itemMenu), "LFO 1.png #1\nLFO 2.png #2\nLFO 6.png #3 (ticked)\n");
}

//==============================================================================
TEST_F (ListBoxTest, LockMenuOffersLockItemsOnlyAndChangesTheBox)
{
    ValueBox box;
    makeDestinationBox (box);
    box.randomLockable = true;

    const std::string lockMenu = "Parameter Lock >\n  Lock #5 [icon]\n  ---\n  Lock All #7\n  Unlock All #8\n";
    const std::string unlockMenu = "Parameter Lock >\n  Unlock #6 [icon]\n  ---\n  Lock All #7\n  Unlock All #8\n";

    // The cases share one box, so their order matters: each menuBefore reflects the state the
    // previous case left. Id 7 follows a lock and therefore finds the Unlock entry; id 8 follows
    // an unlock and finds Lock.
    const struct
    {
        int id;
        const char* message;
        bool locked;
        std::string menuBefore;
    } cases[] = {
        { 5, "LockParameterUpdate", true, lockMenu },  { 7, "LockParameterAll", true, unlockMenu },
        { 6, "LockParameterUpdate", false, unlockMenu }, { 8, "unLockParameterAll", false, lockMenu },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Cleared for each case, so the comparison below also fails if a choice sends a second
        // message or a late one.
        log.messages.clear();
        press (box, juce::ModifierKeys::rightButtonModifier);
        EXPECT_EQ (describeMenu (menus.lastMenu), c.menuBefore);
        menus.choose (c.id);
        pumpMessages (30);

        EXPECT_EQ (log.messages, juce::StringArray (c.message));
        EXPECT_EQ (box.locked, c.locked);
        EXPECT_EQ (box.randomLocked, c.locked);
        EXPECT_EQ (box.lockIcon.isVisible(), c.locked);
    }

    EXPECT_EQ (box.lockIcon.getBounds(), juce::Rectangle<int> (2, 2, 13, 13));

    // Ctrl-click opens it too; left-handed, the left button opens it and the right one the list.
    const auto before = menus.shown;
    press (box, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (describeMenu (menus.lastMenu), lockMenu);
    box.leftHanded = true;
    press (box, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (describeMenu (menus.lastMenu), lockMenu);
    press (box, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (describeMenu (menus.lastMenu), describeMenu (box.itemMenu));
    // Exactly three presses since the count was taken: Ctrl-click, then left and right with the
    // buttons swapped.
    EXPECT_EQ (menus.shown, before + 3);

    // Random-lockable but not lockable: an empty menu, which does not open and reports nothing.
    box.leftHanded = false;
    // randomLockable stays true from the start of the test, so this checks that it does not fill
    // the lock menu by itself.
    box.lockable = false;
    log.messages.clear();
    press (box, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (menus.shown, before + 3);
    pumpMessages (30);
    EXPECT_TRUE (log.messages.isEmpty());
}

} // namespace
