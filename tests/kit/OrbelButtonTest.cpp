/*
 * Drives OrbelButton with synthetic mouse events and checks what its window and the host would
 * notice. The fixture's press, release and click call the button's mouse handlers directly. A
 * resulting click goes to SwitchBridge, which writes the toggle state to the parameter, and
 * HostLog, registered on the processor, records that gesture. Menus end in MenuCatcher and action
 * messages in MessageLog, so a test can answer a menu and then read the outcome. Results that
 * depend on timers or posted messages need the message loop pumped before they are checked.
 */
#include "tests/kit/WidgetTestSupport.h"

#include "kit/OrbelButton.h"

using namespace zapling::test;
using orbel::OrbelButton;

namespace
{
/** Does with a button's clicks what the plug-in window does with a parameter switch. */
struct SwitchBridge : juce::Button::Listener
{
    // Counts before it looks at the parameter, so a button set up without one is counted too. The
    // toggle state is read in here, which needs a button that has already toggled when it notifies
    // its listeners.
    void buttonClicked (juce::Button* b) override
    {
        ++clicks;

        if (auto* p = static_cast<OrbelButton*> (b)->parameter)
        {
            // Begin and end enclose the single write, so one click shows as begin, value, end in
            // the host's log.
            p->beginChangeGesture();
            p->setValueNotifyingHost (b->getToggleState() ? 1.0f : 0.0f);
            p->endChangeGesture();
        }
    }

    // Changes made with dontSendNotification, by the wheel without effect, or by
    // updateFromParameter must leave this count alone.
    int clicks = 0;
};

// Compares the sizes first: the loops cover just the size of the first image, so a larger second
// one could otherwise pass as equal. Two empty images count as equal.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// Renders at scale 1, so one picture pixel stands for one component pixel and snapshots of the
// same button can be compared directly.
juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

// The buttons are locals of the test bodies, so they are destroyed before the window, bridge and
// log they are connected to.
class OrbelButtonTest : public ProcessorFixture
{
protected:
    // Uses the processor at once, so the base fixture must have created it before this runs.
    void SetUp() override
    {
        processor->addListener (&host);
        window.setBounds (0, 0, 750, 452);
        window.setVisible (true);
    }

    // The log is a member of this class and is destroyed before the base part of the fixture, so
    // it has to leave the processor's listener list first.
    void TearDown() override { processor->removeListener (&host); }

    /** A parameter switch as the window makes it: half-size pictures, window as listener. */
    void makeSwitch (OrbelButton& button, juce::AudioProcessorParameter* p, juce::Point<int> at = { 559, 254 })
    {
        // Must come before the set-up: the lock mark goes into the button's parent, and a button
        // without one keeps the mark inside itself.
        window.addAndMakeVisible (button);
        button.setUpParameterButton (p, embeddedPicture ("button_off.png"), embeddedPicture ("button_on.png"), at.x, at.y);
        button.useDoubleResolutionImages();
        // The bridge receives the clicks, the log the messages sent by menu choices.
        button.addListeners (&bridge, &log);
    }

    // The point (5, 5) is in the button's own coordinates and lies inside even the smallest button
    // pressed here, which is 20 pixels wide.
    void press (OrbelButton& b, int keyFlags = juce::ModifierKeys::leftButtonModifier)
    {
        b.mouseDown (Mouse::at (b, { 5.0f, 5.0f }, juce::ModifierKeys (keyFlags)));
    }

    // By default no button flag is set, as the mouse button is already up when the release is
    // reported.
    void release (OrbelButton& b, int keyFlags = 0)
    {
        b.mouseUp (Mouse::at (b, { 5.0f, 5.0f }, juce::ModifierKeys (keyFlags)));
    }

    // The flags apply to the press alone, so the button must remember from the press whether it
    // opened a menu or clicked.
    void click (OrbelButton& b, int keyFlags = juce::ModifierKeys::leftButtonModifier)
    {
        press (b, keyFlags);
        release (b);
    }

    juce::Component window;
    HostLog host;
    MenuCatcher menus;
    SwitchBridge bridge;
    MessageLog log;
};

//==============================================================================
TEST_F (OrbelButtonTest, ParameterSwitchTogglesOnThePressAsOneGestureWithOneValue)
{
    auto& monoPoly = parameter (Parameter::MonoPoly);
    // Set before the button is made, so that the button has to pick up the on state from its
    // parameter. The clear below drops this write from the log.
    monoPoly.setValueNotifyingHost (1.0f);
    OrbelButton button;
    makeSwitch (button, &monoPoly);
    host.clear();

    EXPECT_TRUE (button.lockable);
    EXPECT_EQ (button.parameter, &monoPoly);
    EXPECT_EQ (button.getTitle(), "MonoPoly");
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (559, 254, 20, 20));

    press (button);
    EXPECT_FALSE (button.getToggleState()); // on the press, before the release
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin 11", "value 11", "end 11" }));
    EXPECT_EQ (host.values, std::vector<float> { 0.0f });
    release (button);
    // Still the three entries of the press: the release adds no second gesture.
    EXPECT_EQ (host.events.size(), 3u);

    click (button);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_FLOAT_EQ (monoPoly.getValue(), 1.0f);
    EXPECT_EQ (bridge.clicks, 2);

    // The window's synchronisation moves it without a click.
    monoPoly.setValueNotifyingHost (0.3f);
    // 0.3 must read as off and 0.7 as on. If this update sent a click, the bridge would overwrite
    // 0.3 with 0.0, and the count at the end would exceed 2.
    button.updateFromParameter();
    EXPECT_FALSE (button.getToggleState());
    monoPoly.setValueNotifyingHost (0.7f);
    button.updateFromParameter();
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (bridge.clicks, 2);
}

TEST_F (OrbelButtonTest, ThePictureFollowsTheToggleStateOnly)
{
    OrbelButton button;
    makeSwitch (button, &parameter (Parameter::FilterMode));
    // Fixes the starting state whatever the parameter's default is, without a click that would
    // write to it.
    button.setToggleState (false, juce::dontSendNotification);
    const auto off = snapshot (button);

    for (auto state : { juce::Button::buttonOver, juce::Button::buttonDown })
    {
        button.setState (state);
        EXPECT_TRUE (samePixels (snapshot (button), off)) << state;
    }

    // Back to the normal state, so that the toggle state is the one difference left. This last
    // comparison also shows that samePixels can fail, without which the equal results above would
    // prove little.
    button.setState (juce::Button::buttonNormal);
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_FALSE (samePixels (snapshot (button), off));
}

TEST_F (OrbelButtonTest, ClickButtonFiresOnThePressAndShowsItsDownPictureUntil80msAfterTheRelease)
{
    OrbelButton icon;
    window.addAndMakeVisible (icon);
    // The bridge is handed over in the set-up itself here, instead of through addListeners.
    icon.setUp (embeddedPicture ("save_off_2x.png"), embeddedPicture ("save_on_2x.png"), 10, 10, &bridge);
    icon.useDoubleResolutionImages();
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<int> (10, 10, 25, 25));
    EXPECT_FALSE (icon.lockable);

    press (icon);
    EXPECT_EQ (bridge.clicks, 1);
    EXPECT_TRUE (icon.getToggleState());

    release (icon);
    EXPECT_TRUE (icon.getToggleState()); // still down right after the release
    // The picture goes back by a delayed step, so the message loop has to run. The check accepts
    // any delay up to the limit and does not measure the 80 ms.
    EXPECT_TRUE (pumpUntil ([&] { return ! icon.getToggleState(); }, 2000));
    EXPECT_EQ (bridge.clicks, 1);

    // A right click on it opens nothing and clicks nothing.
    click (icon, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (menus.shown, 0);
    EXPECT_EQ (bridge.clicks, 1);
    EXPECT_FALSE (icon.getToggleState());
}

TEST_F (OrbelButtonTest, WheelUpTurnsOnWheelDownTurnsOffOncePerChange)
{
    OrbelButton button;
    makeSwitch (button, &parameter (Parameter::LFOSync));
    button.setToggleState (false, juce::dontSendNotification);

    // The steps build on each other: the state and the click total carry over. Up is a positive
    // deltaY or a negative deltaX. The 0.005 step comes while the button is off, so it would show
    // as a change if it counted, whereas 0.02 is enough.
    const struct
    {
        float deltaY, deltaX;
        bool on;
        int clicks;
    } steps[] = {
        { 0.2f, 0.0f, true, 1 },   { 0.2f, 0.0f, true, 1 },   // again up: no change, no click
        { -0.2f, 0.0f, false, 2 }, { 0.005f, 0.0f, false, 2 }, // too small
        { 0.0f, -0.02f, true, 3 }, { 0.0f, 0.02f, false, 4 },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.deltaY) + " " + juce::String (s.deltaX));
        button.mouseWheelMove (Mouse::at (button, { 5.0f, 5.0f }), Mouse::notch (s.deltaY, s.deltaX));
        EXPECT_EQ (button.getToggleState(), s.on);
        EXPECT_EQ (bridge.clicks, s.clicks);
    }
}

TEST_F (OrbelButtonTest, PicturesAreShownAtADivisorOfOneTwoOrThree)
{
    const juce::Image picture (juce::Image::ARGB, 100, 60, true);

    // Divisors other than 1, 2 and 3 fall back to the full size, as 0 and 4 show. The result is a
    // whole number: 100 / 3 gives 33 and 60 / 3 gives 20.
    const struct
    {
        int divisor;
        int width, height;
    } cases[] = { { 0, 100, 60 }, { 4, 100, 60 }, { 1, 100, 60 }, { 2, 50, 30 }, { 3, 33, 20 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.divisor);
        OrbelButton button;
        // Set before the pictures, because the button takes its size from them in the next call.
        button.imageScaleDivisor = c.divisor;
        button.setButtonImages (picture, picture, true, 1.0f);
        EXPECT_EQ (button.getWidth(), c.width);
        EXPECT_EQ (button.getHeight(), c.height);
    }

    // No picture: a button of no size.
    OrbelButton empty;
    empty.setButtonImages ({}, {}, true, 1.0f);
    // Neither side can be negative, so a sum of 0 means that both are 0.
    EXPECT_EQ (empty.getBounds().getWidth() + empty.getBounds().getHeight(), 0);
}

//==============================================================================
TEST_F (OrbelButtonTest, LockMenuIsFlatUnlessTheButtonLearns)
{
    OrbelButton button;
    makeSwitch (button, &parameter (Parameter::DelaySync));

    click (button, juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (menus.shown, 1);
    EXPECT_EQ (describeMenu (menus.lastMenu), "Lock #1 [icon]\n---\nLock All #3\nUnlock All #4\n");
    EXPECT_EQ (menus.lastOptions->getTargetComponent(), &button);
    EXPECT_EQ (menus.lastOptions->getStandardItemHeight(), 24);

    button.midiLearnable = true;
    // State 2 with controller 74 yields the "Remove CC(74)" item, and the lock set below turns
    // "Lock #1" into "Unlock #2".
    button.midiLearnState = 2;
    button.learnedController = 74;
    button.setLocked (true);
    // Ctrl with the left button opens the menu on a button; the knob's tests expect the opposite
    // for a knob.
    click (button, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    ASSERT_EQ (menus.shown, 2);
    EXPECT_EQ (describeMenu (menus.lastMenu), "Parameter Lock >\n  Unlock #2 [icon]\n  ---\n  Lock All #3\n  Unlock All #4\n"
                                              "---\nMIDI Learn >\n  Remove CC(74) #7\n---\n");

    // Placed against the grandparent when asked.
    button.menuTargetGrandparent = true;
    juce::Component outer;
    // Gives the window a parent, so that the button has a grandparent to place the menu against.
    outer.addAndMakeVisible (window);
    click (button, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (menus.lastOptions->getTargetComponent(), &outer);
    // The outer component is a local and the window outlives it, so the window is taken out first.
    outer.removeChildComponent (&window);
}

TEST_F (OrbelButtonTest, LeftHandedSwapsTheMenuAndTheClick)
{
    OrbelButton button;
    makeSwitch (button, &parameter (Parameter::FilterMode));
    button.leftHanded = true;
    button.setToggleState (false, juce::dontSendNotification);

    click (button, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (menus.shown, 1);
    // The press that opened the menu must not toggle as well; the click total of 1 at the end
    // confirms it.
    EXPECT_FALSE (button.getToggleState());

    click (button, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (menus.shown, 1);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (bridge.clicks, 1);
}

TEST_F (OrbelButtonTest, MenuChoicesChangeTheButtonAndSendTheirMessages)
{
    OrbelButton button;
    makeSwitch (button, &parameter (Parameter::LFOSync), { 24, 64 });
    button.midiLearnable = true;

    // The order matters, as each choice starts from the state the last one left: 2 unlocks what 1
    // and 3 locked, and 6 cancels the learning that 5 began.
    const struct
    {
        int id;
        const char* message;
        bool locked;
        int learnState;
        bool removed;
    } cases[] = {
        { 1, "LockParameterUpdate", true, 0, false }, { 3, "LockParameterAll", true, 0, false },
        { 2, "LockParameterUpdate", false, 0, false }, { 4, "unLockParameterAll", false, 0, false },
        { 5, "midiLearning", false, 1, false },        { 6, "midiLearnCancel", false, 0, false },
        { 7, "removeMidiLearned", false, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        log.messages.clear();
        click (button, juce::ModifierKeys::rightButtonModifier);
        menus.choose (c.id);
        // Lets the message loop deliver the choice's message before the log is read.
        pumpMessages (30);

        EXPECT_EQ (log.messages, juce::StringArray (c.message));
        EXPECT_EQ (button.locked, c.locked);
        EXPECT_EQ (button.lockIcon.isVisible(), c.locked);
        EXPECT_EQ (button.midiLearnState, c.learnState);
        EXPECT_EQ (button.learnRemoved, c.removed);
    }

    // Dismissed: nothing.
    log.messages.clear();
    click (button, juce::ModifierKeys::rightButtonModifier);
    // A JUCE popup menu reports 0 when it is closed without a choice.
    menus.choose (0);
    pumpMessages (30);
    EXPECT_TRUE (log.messages.isEmpty());

    // The lock mark sits in the window at the button's corner.
    EXPECT_EQ (button.lockIcon.getParentComponent(), &window);
    // The button stands at (24, 64) and the mark 2 pixels further in on both axes, hence (26, 66)
    // in window coordinates.
    EXPECT_EQ (button.lockIcon.getBounds(), juce::Rectangle<int> (26, 66, 13, 13));
}

TEST_F (OrbelButtonTest, LockMarkShowsOnlyWhileTheButtonIsVisibleLockableAndLocked)
{
    OrbelButton button;
    makeSwitch (button, &parameter (Parameter::DelaySync));

    // Locked while hidden (the window's "Lock All"): the mark waits for the button.
    button.setVisible (false);
    button.setLocked (true);
    EXPECT_FALSE (button.lockIcon.isVisible());
    button.setVisible (true);
    EXPECT_TRUE (button.lockIcon.isVisible());
    button.setLocked (false);
    EXPECT_FALSE (button.lockIcon.isVisible());

    // A button that is not lockable always counts as locked and never shows the mark.
    button.lockable = false;
    button.setLocked (false);
    EXPECT_TRUE (button.locked);
    EXPECT_FALSE (button.lockIcon.isVisible());

    // Without a parent the mark sits in the button itself.
    OrbelButton loose;
    loose.setUpParameterButton (&parameter (Parameter::LFOSync), embeddedPicture ("sync_off.png"),
                                embeddedPicture ("sync_on.png"), 3, 4);
    EXPECT_EQ (loose.lockIcon.getParentComponent(), &loose);
    // The button stands at (3, 4), but the mark is placed relative to it, so the 2-pixel inset is
    // all that remains.
    EXPECT_EQ (loose.lockIcon.getBounds(), juce::Rectangle<int> (2, 2, 13, 13));
}

TEST_F (OrbelButtonTest, MomentaryButtonHoldsItsParameterAtOneWhilePressed)
{
    auto& bypass = parameter (Parameter::Bypass);
    bypass.setValueNotifyingHost (0.0f);
    // Held by pointer so that the test can delete the button while its delayed reset is still due.
    auto button = std::make_unique<OrbelButton>();
    window.addAndMakeVisible (*button);
    button->setUpParameterButton (&bypass, embeddedPicture ("bypass_on_2x.png"), embeddedPicture ("bypass_off_2x.png"), 0, 0);
    // Without toggling, the parameter follows the press and not a switch state. No bridge is
    // attached, so the gestures in the log come from the button itself.
    button->setClickingTogglesState (false);
    button->momentary = true;
    host.clear();

    press (*button);
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin 24", "value 24", "end 24" }));
    EXPECT_FLOAT_EQ (bypass.getValue(), 1.0f);

    release (*button);
    EXPECT_TRUE (pumpUntil ([&] { return bypass.getValue() == 0.0f; }, 2000));
    // One gesture for the press and a second one for the return to 0.
    EXPECT_EQ (host.count ("begin 24"), 2);
    EXPECT_TRUE (host.gesturesArePaired());

    // Deleted within 100 ms of its release: nothing more is set.
    press (*button);
    release (*button);
    // No messages are pumped between the release and this, so the return to 0 is still pending. It
    // must go with the button, which leaves the parameter at 1.
    button.reset();
    pumpMessages (300);
    EXPECT_FLOAT_EQ (bypass.getValue(), 1.0f);
    bypass.setValueNotifyingHost (0.0f);
}

TEST_F (OrbelButtonTest, KeysPassToTheWindow)
{
    OrbelButton button;
    // False tells JUCE that the key was not used, so it is offered to the parent next.
    EXPECT_FALSE (button.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
}

} // namespace
