#include "tests/kit/KitTestSupport.h"

#include "core/ZaplingAudioProcessor.h"
#include "kit/FrameworkTimerThread.h"
#include "kit/OrbelMidiKeyboardComponent.h"
#include "kit/WindowClock.h"

#include "TestEnvironment.h"

#include <memory>
#include <set>
#include <thread>

using namespace zapling::test;
using Keyboard = orbel::OrbelMidiKeyboardComponent;

namespace
{
/** What the keyboard sends into the state. */
struct NoteLog : juce::MidiKeyboardState::Listener
{
    struct Event
    {
        bool on;
        int channel, note;
        float velocity;
    };

    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        events.push_back ({ true, channel, note, velocity });
    }

    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        events.push_back ({ false, channel, note, velocity });
    }

    std::vector<Event> events;
};

/** The keyboard on the processor's own keyboard state, with the computer keys it sees as down
    under the test's control. */
class KeyboardTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { redirectUserFolders(); }

    KeyboardTest()
    {
        state().addListener (&log);
        keyboard->setSize (700, 80);
        keyboard->isKeyDown = [this] (const juce::KeyPress& key) { return keysDown.count (key.getKeyCode()) != 0; };
    }

    ~KeyboardTest() override
    {
        keyboard.reset();
        state().removeListener (&log);
    }

    juce::MidiKeyboardState& state() { return processor->keyboardState; }

    void keyDown (char key)
    {
        keysDown.insert (key);
        keyboard->keyStateChanged (true);
    }

    void keyUp (char key)
    {
        keysDown.erase (key);
        keyboard->keyStateChanged (false);
    }

    std::unique_ptr<ZaplingAudioProcessor> processor = std::make_unique<ZaplingAudioProcessor>();
    NoteLog log;
    std::set<int> keysDown;
    std::unique_ptr<Keyboard> keyboard = std::make_unique<Keyboard> (processor->keyboardState, Keyboard::horizontalKeyboard);
};

//==============================================================================
TEST_F (KeyboardTest, ComputerKeysPlayTheSeventeenNotesFromTheMappingOctavesC)
{
    const juce::String keys ("awsedftgyhujkolp;");

    for (int octave : { 6, 3 })
    {
        keyboard->setKeyPressBaseOctave (octave);

        for (int i = 0; i < keys.length(); ++i)
        {
            const auto key = (char) keys[i];
            const auto note = 12 * octave + i;
            log.events.clear();

            EXPECT_TRUE (keyboard->keyPressed (juce::KeyPress (key, 0, 0))) << key;
            keyDown (key);
            ASSERT_EQ (log.events.size(), 1u) << key;
            EXPECT_TRUE (log.events[0].on);
            EXPECT_EQ (log.events[0].channel, 1) << key;
            EXPECT_EQ (log.events[0].note, note) << key;
            EXPECT_EQ (log.events[0].velocity, 1.0f) << key;
            EXPECT_TRUE (state().isNoteOn (1, note)) << key;

            // Holding it changes nothing; letting go ends the note with velocity 0.
            keyboard->keyStateChanged (true);
            EXPECT_EQ (log.events.size(), 1u) << key;
            keyUp (key);
            ASSERT_EQ (log.events.size(), 2u) << key;
            EXPECT_FALSE (log.events[1].on);
            EXPECT_EQ (log.events[1].note, note);
            EXPECT_EQ (log.events[1].velocity, 0.0f);
        }
    }

    // "a" at the default octave is note 72 and ";" note 88; other keys are not the keyboard's.
    keyboard->setKeyPressBaseOctave (6);
    keyDown ('a');
    keyDown (';');
    EXPECT_TRUE (state().isNoteOn (1, 72));
    EXPECT_TRUE (state().isNoteOn (1, 88));
    EXPECT_FALSE (keyboard->keyPressed (juce::KeyPress ('z', 0, 0)));
    EXPECT_FALSE (keyboard->keyPressed (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
}

TEST_F (KeyboardTest, TheComputerKeysPlayTheOctaveInViewAndFollowTheOctaveButtons)
{
    // A new keyboard laid out as the standalone window lays it out.
    keyboard = std::make_unique<Keyboard> (state(), Keyboard::horizontalKeyboard);
    keyboard->isKeyDown = [this] (const juce::KeyPress& key) { return keysDown.count (key.getKeyCode()) != 0; };
    keyboard->setKeyWidth (60.0f);
    keyboard->setScrollButtonWidth (16);
    keyboard->setSize (750, 170);
    keyboard->setVisible (true);

    // Whole keys on the keyboard (the octave buttons cover the edges of the outer ones).
    const auto inView = [this] (int note)
    {
        const auto start = keyboard->getKeyStartPosition (note);
        return start >= 0.0f && start + keyboard->getKeyWidth() <= (float) keyboard->getWidth();
    };
    const auto octaveButton = [this] (bool up) -> juce::Button*
    {
        for (auto* child : keyboard->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                if ((button->getX() > keyboard->getWidth() / 2) == up)
                    return button;
        return nullptr;
    };
    const auto click = [this] (juce::Button* button)
    {
        ASSERT_NE (button, nullptr);
        ASSERT_TRUE (button->isVisible());
        const auto before = keyboard->getLowestVisibleKey();
        button->triggerClick(); // delivered as a message
        ASSERT_TRUE (pumpUntil ([&] { return keyboard->getLowestVisibleKey() != before; }));
    };
    const auto playA = [this]
    {
        log.events.clear();
        keyDown ('a');
        keyUp ('a');
        return log.events.empty() ? -1 : log.events.front().note;
    };

    // The computer keys play from C4 (note 72) to E5 (note 88): all of them are in view.
    EXPECT_EQ (keyboard->getKeyPressBaseOctave(), 6);
    EXPECT_EQ (keyboard->getLowestVisibleKey(), 72);
    EXPECT_TRUE (inView (72)) << "lowest key in view: " << keyboard->getLowestVisibleKey();
    EXPECT_TRUE (inView (88)) << "lowest key in view: " << keyboard->getLowestVisibleKey();
    EXPECT_EQ (playA(), 72);

    // The octave buttons move the view by an octave; the computer keys follow.
    click (octaveButton (true));
    EXPECT_EQ (keyboard->getLowestVisibleKey(), 84);
    EXPECT_EQ (playA(), 84);
    click (octaveButton (false));
    click (octaveButton (false));
    EXPECT_EQ (keyboard->getLowestVisibleKey(), 60);
    EXPECT_EQ (playA(), 60);
    EXPECT_TRUE (inView (60) && inView (76));

    // Setting the octave moves the view to it.
    keyboard->setKeyPressBaseOctave (3);
    EXPECT_EQ (keyboard->getLowestVisibleKey(), 36);
    EXPECT_EQ (playA(), 36);

    // A note held while its octave moves away ends then; its key's release sends nothing more.
    keyDown ('a');
    ASSERT_TRUE (state().isNoteOn (1, 36));
    click (octaveButton (true));
    EXPECT_FALSE (state().isNoteOn (1, 36));
    log.events.clear();
    keyUp ('a');
    EXPECT_TRUE (log.events.empty());
    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE (state().isNoteOn (1, note)) << note;
}

TEST_F (KeyboardTest, LosingTheFocusReleasesEveryNoteHeldByAComputerKey)
{
    keyDown ('a');
    keyDown ('g');
    ASSERT_TRUE (state().isNoteOn (1, 72));
    ASSERT_TRUE (state().isNoteOn (1, 79));

    keyboard->focusLost (juce::Component::focusChangedByMouseClick);

    EXPECT_FALSE (state().isNoteOn (1, 72));
    EXPECT_FALSE (state().isNoteOn (1, 79));
    EXPECT_TRUE (keyboard->getNotesHeldByKeys().isZero());

    // The keys' later release sends nothing more.
    log.events.clear();
    keysDown.clear();
    keyboard->keyStateChanged (false);
    EXPECT_TRUE (log.events.empty());
}

TEST_F (KeyboardTest, ClosingTheKeyboardReleasesTheNotesOfItsKeys)
{
    keyDown ('h');
    ASSERT_TRUE (state().isNoteOn (1, 81));

    keyboard.reset();

    EXPECT_FALSE (state().isNoteOn (1, 81));
}

TEST_F (KeyboardTest, TheBlackLineAlongTheTopLetsPressesThroughToTheKeys)
{
    keyboard->setVisible (true);
    keyboard->resized();
    EXPECT_EQ (keyboard->getComponentAt (juce::Point<int> (300, 0)), keyboard.get());
    EXPECT_EQ (keyboard->getComponentAt (juce::Point<int> (300, 40)), keyboard.get());
}

TEST_F (KeyboardTest, HeldNotesAreDrawnOnlyForTheDisplayedChannels)
{
    keyboard->setAvailableRange (48, 72);
    keyboard->setKeyWidth (20.0f);
    keyboard->setMidiChannelsToDisplay (1); // channel 1 only

    state().noteOn (5, 60, 1.0f); // another channel
    state().noteOn (1, 64, 1.0f);
    pumpMessages (120); // the display follows the state every 50 ms

    const auto image = snapshotOf (*keyboard);
    const auto pixelOf = [&] (int note)
    {
        const auto key = keyboard->getRectangleForKey (note);
        // Below the black keys, above the C labels.
        return image.getPixelAt ((int) key.getCentreX(), (int) (key.getBottom() - 20.0f));
    };

    EXPECT_TRUE (closeTo (pixelOf (60), juce::Colour (Keyboard::whiteKeyColour)));
    EXPECT_TRUE (closeTo (pixelOf (64), juce::Colour (Keyboard::heldKeyColour)));
    EXPECT_TRUE (closeTo (pixelOf (62), juce::Colour (Keyboard::whiteKeyColour)));

    // Between two white keys the dark background shows as the separator, and the top row is black.
    const auto between = (int) keyboard->getRectangleForKey (53).getX();
    EXPECT_TRUE (closeTo (image.getPixelAt (between, 75), juce::Colour (Keyboard::backgroundColour), 20));
    EXPECT_TRUE (closeTo (image.getPixelAt (30, 0), juce::Colours::black));

    state().allNotesOff (0);
}

namespace
{
/** Stands in a component's place for a cached picture of it and counts the repaints asked of it. */
struct RepaintCounter final : juce::CachedComponentImage
{
    explicit RepaintCounter (juce::Component& c) : owner (c) {}
    void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }
    bool invalidateAll() override { return ++requests > 0; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++requests > 0; }
    void releaseResources() override {}

    juce::Component& owner;
    int requests = 0;
};

struct TickCounter final : orbel::WindowClock::Listener
{
    ~TickCounter() override
    {
        if (auto* clock = orbel::WindowClock::getInstanceWithoutCreating())
            clock->removeListener (*this);
    }

    void windowClockTick() override { ++ticks; }
    int ticks = 0;
};
} // namespace

TEST_F (KeyboardTest, TheDisplayFollowsTheStateOnTheWindowClocksTicksAndRedrawsOnlyWhatChanged)
{
    // A keyboard adds no timer of the framework's: it looks at the state on the windows' clock.
    const int timersBefore = orbel::FrameworkTimerThread::countRunningTimers();
    auto another = std::make_unique<Keyboard> (state(), Keyboard::horizontalKeyboard);
    EXPECT_EQ (orbel::FrameworkTimerThread::countRunningTimers(), timersBefore);
    EXPECT_EQ (another->getDisplayRefreshPeriod(), Keyboard::defaultDisplayRefreshMs);
    another->setDisplayRefreshPeriod (55);
    EXPECT_EQ (another->getDisplayRefreshPeriod(), 55);
    another.reset();

    keyboard->setVisible (true);
    keyboard->setAvailableRange (48, 72);
    auto* counter = new RepaintCounter (*keyboard);
    keyboard->setCachedComponentImage (counter);
    TickCounter clock;
    orbel::WindowClock::getInstance().addListener (clock, Keyboard::defaultDisplayRefreshMs);

    // Ticks with nothing changed redraw nothing.
    ASSERT_TRUE (pumpUntil ([&] { return clock.ticks >= 3; }, 5000));
    const int quiet = counter->requests;
    ASSERT_TRUE (pumpUntil ([&] { return clock.ticks >= 6; }, 5000));
    EXPECT_EQ (counter->requests, quiet);

    // A note from another thread (as from the audio thread) is drawn at a following tick.
    std::thread player ([this] { state().noteOn (1, 60, 1.0f); });
    player.join();
    EXPECT_TRUE (pumpUntil ([&] { return counter->requests > quiet; }, 5000));
    state().allNotesOff (0);
}

//==============================================================================
// The keyboard in a window on a display: mouse positions are checked against the window, and
// focus changes are real.
class KeyboardGui : public KeyboardTest
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no X display (DISPLAY is unset)";

        keepGoingAfterXErrors();

        window.setSize (700, 140);
        window.addAndMakeVisible (*keyboard);
        window.addAndMakeVisible (other);
        keyboard->setBounds (0, 0, 700, 80);
        other.setBounds (0, 90, 200, 30);
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
    }

    void TearDown() override
    {
        window.removeFromDesktop();
        window.removeAllChildren();
    }

    juce::Component window;
    juce::TextEditor other;
};

TEST_F (KeyboardGui, ClickingAnotherComponentWhileAKeyIsHeldEndsItsNote)
{
    keyboard->grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return keyboard->hasKeyboardFocus (false); }));

    keyDown ('a');
    ASSERT_TRUE (state().isNoteOn (1, 72));

    other.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return other.hasKeyboardFocus (false); }));
    EXPECT_FALSE (state().isNoteOn (1, 72));
}

TEST_F (KeyboardGui, TheMousePlaysTheKeyUnderItWithAVelocityFromTheHeight)
{
    const auto c4 = keyboard->getRectangleForKey (60);
    const auto d4 = keyboard->getRectangleForKey (62);

    keyboard->mouseDown (mouseEventAt (*keyboard, { c4.getCentreX(), c4.getBottom() - 2.0f }));
    ASSERT_EQ (log.events.size(), 1u);
    EXPECT_EQ (log.events[0].note, 60);
    const auto lowVelocity = log.events[0].velocity;

    // Dragged onto the next white key: the first ends, the second starts.
    keyboard->mouseDrag (mouseEventAt (*keyboard, { d4.getCentreX(), d4.getY() + 5.0f }));
    ASSERT_EQ (log.events.size(), 3u);
    EXPECT_FALSE (log.events[1].on);
    EXPECT_EQ (log.events[1].note, 60);
    EXPECT_TRUE (log.events[2].on);
    EXPECT_EQ (log.events[2].note, 62);
    EXPECT_LT (log.events[2].velocity, lowVelocity); // nearer the top: softer

    keyboard->mouseUp (mouseEventAt (*keyboard, { d4.getCentreX(), d4.getY() + 5.0f }));
    ASSERT_EQ (log.events.size(), 4u);
    EXPECT_FALSE (log.events[3].on);
    EXPECT_FALSE (state().isNoteOn (1, 62));

    // A key still held by the mouse when the keyboard goes is released.
    keyboard->mouseDown (mouseEventAt (*keyboard, c4.getCentre()));
    ASSERT_TRUE (state().isNoteOn (1, 60));
    window.removeChildComponent (keyboard.get());
    keyboard.reset();
    EXPECT_FALSE (state().isNoteOn (1, 60));
}

} // namespace
