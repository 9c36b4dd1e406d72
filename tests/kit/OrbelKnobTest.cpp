/*
 * Checks OrbelKnob from binding and drawing to dragging, wheel, typed entry, bubbles and menu.
 * KnobStage builds a window with one knob, and its press, dragBy and release call the mouse
 * handlers directly; a press must come first, because the other two work from the point it stores.
 * GestureBridge, added as a slider listener, passes the knob's changes on to the parameter, and
 * HostLog records what the processor reports. A bridge is declared after its stage and so dies
 * before the knob, which is why tests remove it at their end. Fades, delays and messages need the
 * message loop pumped.
 */
#include "tests/kit/WidgetTestSupport.h"

#include "kit/FrameworkTimerThread.h"
#include "kit/OrbelBubbleEditValueKnob.h"
#include "kit/OrbelBubbleKnob.h"
#include "kit/OrbelKnob.h"
#include "kit/PopupDisplayComponent.h"

#include <cmath>

using namespace zapling::test;
using orbel::OrbelKnob;

namespace
{
// With 129 frames the last index is 128, so value 0.5 falls exactly on frame 64.
constexpr int kFrames = 129;
const juce::ModifierKeys kRightButton { juce::ModifierKeys::rightButtonModifier };

/** A parameter with a chosen step count, for the cases the product's parameters never show. */
class SteppedParameter : public juce::AudioProcessorParameter
{
public:
    // Starts at its default value. The step count is passed on unchecked, so a test can ask for 1,
    // 0 or even -1 steps.
    SteppedParameter (int stepCount, bool isDiscreteParameter, float defaultValue = 0.0f)
        : steps (stepCount), discrete (isDiscreteParameter), def (defaultValue), value (defaultValue) {}

    float getValue() const override { return value; }
    // Stores the value as it comes, neither clamped nor snapped to a step, so what a test reads
    // back is exactly what was set.
    void setValue (float v) override { value = v; }
    float getDefaultValue() const override { return def; }
    juce::String getName (int) const override { return "Stepped"; }
    juce::String getLabel() const override { return {}; }
    // Two decimals, whatever length is asked for.
    juce::String getText (float v, int) const override { return juce::String (v, 2); }
    float getValueForText (const juce::String& t) const override { return t.getFloatValue(); }
    int getNumSteps() const override { return steps; }
    bool isDiscrete() const override { return discrete; }

private:
    int steps;
    bool discrete;
    float def, value;
};

/** A film strip whose frame k is filled with the colour (k, 255 - k, 7): the drawn frame can
    be read back from one pixel. */
juce::Image numberedStrip (int frameSide)
{
    // The frames are stacked from top to bottom, so frame k starts at k times the frame side.
    juce::Image strip (juce::Image::ARGB, frameSide, frameSide * kFrames, true);
    juce::Graphics g (strip);

    for (int k = 0; k < kFrames; ++k)
    {
        // The highest index, 128, fits in a byte. Green runs against red as a second reading:
        // frame 64 is (64, 191, 7).
        g.setColour (juce::Colour ((juce::uint8) k, (juce::uint8) (255 - k), (juce::uint8) 7));
        g.fillRect (0, k * frameSide, frameSide, frameSide);
    }

    return strip;
}

/** A window with one knob set up the way the plug-in window sets up its knobs. */
struct KnobStage
{
    // The order follows the window's: parent first, then the binding, then the change of style and
    // size. The parameter must outlive the stage, since the knob stays bound to it.
    KnobStage (juce::AudioProcessorParameter& p, const juce::Image& strip, juce::Point<int> at = { 30, 337 })
    {
        window.setBounds (0, 0, 750, 452);
        window.addAndMakeVisible (knob);
        window.setVisible (true);

        // Bound first with the arrow bubble, then switched to the fading bubble at half size.
        knob.popupStyle = 1;
        knob.valueLabel.setVisible (false);
        // The value bubble and the entry become children of this window, and their positions are
        // in its coordinates.
        knob.ownerWindow = &window;
        knob.setUp (&p, strip, kFrames, at.x, at.y, juce::Slider::RotaryHorizontalVerticalDrag);

        knob.popupStyle = 2;
        knob.addPopupsToOwner = true;
        knob.popupArrowLength = -1;
        knob.popupPlacement = juce::BubbleComponent::below;
        knob.midiLearnable = true;
        knob.bubbleAlpha = 0.95f;
        knob.imageScaleDivisor = 2;
        // Needed after the change of divisor, which takes effect when the bounds are set again: a
        // 160-pixel frame then gives a knob of 80 pixels.
        knob.setKnobBounds (at.x, at.y, 0, 0, 0);
        knob.addActionListener (&log);
    }

    // The log is declared after the knob and is therefore destroyed before it, so the knob must
    // let go of it here.
    ~KnobStage() { knob.removeActionListener (&log); }

    juce::Point<float> centre() const { return knob.getLocalBounds().getCentre().toFloat(); }

    // Stores the press point, from which dragBy and release take their positions.
    void press (juce::ModifierKeys keys = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
    {
        downAt = centre();
        knob.mouseDown (Mouse::at (knob, downAt, keys, clicks));
    }

    // The offset counts from the press point, not from the last drag: dragBy (10, 0) followed by
    // dragBy (10, -15) ends at (10, -15).
    void dragBy (float dx, float dy, juce::ModifierKeys keys = juce::ModifierKeys::leftButtonModifier)
    {
        knob.mouseDrag (Mouse::at (knob, downAt + juce::Point<float> (dx, dy), keys, 1, downAt));
    }

    // Takes a point of its own, so a test can let go far outside the knob.
    void release (juce::Point<float> where)
    {
        knob.mouseUp (Mouse::at (knob, where, {}, 1, downAt));
    }

    // Lets go at the press point even after a drag, so the release itself must not change the
    // value, or the drag would be undone.
    void release() { release (downAt); }

    // Declared before the knob and so destroyed after it, which keeps the parent alive as long as
    // its child.
    juce::Component window;
    OrbelKnob knob { {} };
    MessageLog log;
    juce::Point<float> downAt;
};

class OrbelKnobTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        processor->addListener (&host);
    }

    // The log is destroyed before the base fixture, so it must leave the processor first.
    void TearDown() override { processor->removeListener (&host); }

    static juce::Image strip() { return knobStrip ("knob_yellow.png"); }

    HostLog host;
    MenuCatcher menus;
};

// The framework's drag: a full turn takes this many pixels of mouse movement (right or up).
constexpr double kPixelsForFullDrag = 250.0;

//==============================================================================
TEST_F (OrbelKnobTest, IsBoundToItsParameterAndSizedFromHalfAFrame)
{
    auto& cutoff = parameter (Parameter::Cutoff);
    // Set before the binding, so the knob has to take its first value from the parameter.
    cutoff.setValueNotifyingHost (0.25f);
    KnobStage stage (cutoff, strip());
    const auto& knob = stage.knob;

    // Frames are 160 pixels square and the divisor is 2, which gives 80 by 80 at the stage's
    // default position.
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (30, 337, 80, 80));
    EXPECT_EQ (knob.numFrames, kFrames);
    EXPECT_EQ (knob.frameWidth, 160);
    EXPECT_EQ (knob.frameHeight, 160);
    EXPECT_EQ (knob.parameterName, "Cutoff");
    EXPECT_EQ (knob.getTitle(), "Cutoff");
    EXPECT_DOUBLE_EQ (knob.rangeLength, 1.0);
    EXPECT_NEAR (knob.getValue(), 0.25, 1e-6);
    EXPECT_TRUE (knob.lockable && knob.valueEditable && knob.randomLockable);
    EXPECT_FALSE (knob.valueLabel.isVisible());
    // The text comes from the parameter, asked for with a maximum length of 4, so knob and
    // parameter show a value alike.
    EXPECT_EQ (stage.knob.getTextFromValue (0.25), cutoff.getText (0.25f, 4));
    EXPECT_DOUBLE_EQ (knob.getDoubleClickReturnValue(), cutoff.getDefaultValue());

    // Without a parameter a knob says so; with style 3 it offers neither entry nor lock.
    OrbelKnob bare ({});
    // The style must be set before setUp, which decides from it what the knob offers.
    bare.popupStyle = 3;
    bare.setUp (nullptr, strip(), kFrames, 0, 0, juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (bare.getTextFromValue (0.5), "na");
    EXPECT_FALSE (bare.lockable || bare.valueEditable || bare.randomLockable);
}

TEST_F (OrbelKnobTest, DrawsTheFrameOfItsValueTruncated)
{
    constexpr int side = 4;
    OrbelKnob knob ({});
    knob.popupStyle = 2;
    knob.setUp (&parameter (Parameter::Resonance), numberedStrip (side), kFrames, 0, 0,
                juce::Slider::RotaryHorizontalVerticalDrag);

    // The frame is the value times 128, cut off and not rounded: 0.999 gives 127.87 and so frame
    // 127, where rounding would give 128. The last frame is reached at exactly 1.0.
    const struct
    {
        double value;
        int frame;
    } cases[] = { { 0.0, 0 }, { 0.5, 64 }, { 0.999, 127 }, { 1.0, 128 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        knob.setValue (c.value, juce::dontSendNotification);
        const auto picture = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
        // Pixel (1, 1) lies inside the 4-pixel frame, away from its edge, where a neighbouring
        // frame could blend in.
        EXPECT_EQ (picture.getPixelAt (1, 1).getRed(), c.frame);
        EXPECT_EQ (picture.getPixelAt (1, 1).getGreen(), 255 - c.frame);
    }

    // At divisor 2 the frame covers half the size; a strip that is not there draws nothing.
    knob.imageScaleDivisor = 2;
    knob.setKnobBounds (0, 0, 0, 0, 0);
    EXPECT_EQ (knob.getWidth(), side / 2);

    knob.setFilmStrip ({}, kFrames);
    // The missing strip overrides the frame count that was passed, so there is no frame left to
    // draw.
    EXPECT_EQ (knob.numFrames, 0);
    const auto empty = knob.createComponentSnapshot ({ 0, 0, 2, 2 }, true, 1.0f);
    EXPECT_EQ (empty.getPixelAt (0, 0).getAlpha(), 0);
}

//==============================================================================
TEST_F (OrbelKnobTest, DragIsOneGestureWithTheValuesInBetween)
{
    auto& cutoff = parameter (Parameter::Cutoff);
    cutoff.setValueNotifyingHost (0.3f);
    KnobStage stage (cutoff, strip());
    GestureBridge bridge (cutoff);
    stage.knob.addListener (&bridge);
    // Drops the write that set the start value, so the log holds the drag alone.
    host.clear();

    stage.press();
    EXPECT_TRUE (stage.knob.mouseHeld);
    stage.dragBy (10.0f, 0.0f);   // right: +10 / 250
    stage.dragBy (10.0f, -15.0f); // and up: +25 / 250
    stage.release();
    EXPECT_FALSE (stage.knob.mouseHeld);

    // The two drag steps share one begin and one end, and the release adds no value of its own.
    const std::vector<std::string> expected { "begin 9", "value 9", "value 9", "end 9" };
    EXPECT_EQ (host.events, expected);
    ASSERT_EQ (host.values.size(), 2u);
    EXPECT_NEAR (host.values[0], 0.3 + 10.0 / kPixelsForFullDrag, 1e-5);
    EXPECT_NEAR (host.values[1], 0.3 + 25.0 / kPixelsForFullDrag, 1e-5);
    // Both steps are measured from the press: 0.3 + 25 / 250 = 0.4, not 0.3 + 35 / 250.
    EXPECT_NEAR (cutoff.getValue(), 0.4f, 1e-5f);

    stage.knob.removeListener (&bridge);
}

TEST_F (OrbelKnobTest, EveryDragEndsExactlyOnceHoweverItEnds)
{
    auto& decay = parameter (Parameter::Decay);

    // The four ways a drag can finish. Whichever it is, the host must see one begin and one end,
    // or it would take the parameter as still held.
    enum Ending { releasedOutside, hiddenThenReleased, endedByOwnerThenReleased, knobDeleted };

    for (auto ending : { releasedOutside, hiddenThenReleased, endedByOwnerThenReleased, knobDeleted })
    {
        SCOPED_TRACE (ending);
        decay.setValueNotifyingHost (0.5f);
        // Held by pointer, so that the last case can delete the knob in the middle of its drag.
        auto stage = std::make_unique<KnobStage> (decay, strip());
        GestureBridge bridge (decay);
        stage->knob.addListener (&bridge);
        host.clear();

        stage->press();
        stage->dragBy (20.0f, 0.0f);
        // Stops here if no drag began, since the endings below would then prove nothing.
        ASSERT_TRUE (stage->knob.isDragInProgress());

        switch (ending)
        {
            case releasedOutside:
                stage->release ({ 400.0f, -300.0f });
                break;
            case hiddenThenReleased:
                stage->knob.setVisible (false);
                // Hiding ends the gesture at once, without waiting for the mouse button. The count
                // is taken again after the release to show that no second end follows.
                EXPECT_EQ (host.count ("end 6"), 1);
                stage->dragBy (60.0f, 0.0f); // the mouse is still down: nothing more moves
                stage->release();
                break;
            case endedByOwnerThenReleased:
                stage->knob.endDrag();
                EXPECT_EQ (host.count ("end 6"), 1);
                // If the knob still followed the mouse, 60 pixels would put the value at 0.74.
                stage->dragBy (60.0f, 0.0f);
                stage->release();
                break;
            case knobDeleted:
                // The bridge is still listening, so the end of the gesture has to reach it while
                // the knob is being destroyed.
                stage.reset();
                break;
        }

        EXPECT_FALSE (stage != nullptr && stage->knob.isDragInProgress());
        EXPECT_EQ (host.count ("begin 6"), 1);
        EXPECT_EQ (host.count ("end 6"), 1);
        EXPECT_TRUE (host.gesturesArePaired());
        // In all four cases the value stays where the first drag step left it: 0.5 + 20 / 250 =
        // 0.58.
        EXPECT_NEAR (decay.getValue(), 0.5f + 20.0f / (float) kPixelsForFullDrag, 1e-5f);

        if (stage != nullptr)
            stage->knob.removeListener (&bridge);
    }
}

TEST_F (OrbelKnobTest, APressThatStartsNoDragMovesNothingWhenDragged)
{
    auto& tune = parameter (Parameter::OscTune);

    // Alt-click resets to the default, while shift-click opens the entry and a right click the
    // menu. None of them may start a drag.
    const struct
    {
        const char* name;
        int keys;
        bool resets;
    } presses[] = {
        { "alt-click", juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier, true },
        { "shift-click", juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier, false },
        { "right click", juce::ModifierKeys::rightButtonModifier, false },
    };

    for (const auto& p : presses)
    {
        SCOPED_TRACE (p.name);
        tune.setValueNotifyingHost (0.8f);
        KnobStage stage (tune, strip());
        GestureBridge bridge (tune);
        stage.knob.addListener (&bridge);

        // An ordinary drag first, so that a stale drag state would show.
        stage.press();
        stage.dragBy (5.0f, 0.0f);
        stage.release();
        // 0.8 + 5 / 250 = 0.82, the value the presses without a reset must leave untouched.
        const auto before = tune.getValue();
        host.clear();

        stage.press (juce::ModifierKeys (p.keys));
        // Right and up both raise the value, so a drag by mistake would add up to 100 / 250 and
        // could not go unnoticed.
        stage.dragBy (50.0f, -50.0f, juce::ModifierKeys (p.keys));
        stage.release();

        EXPECT_TRUE (host.gesturesArePaired());

        if (p.resets)
        {
            // Back to the default inside one gesture of its own.
            EXPECT_EQ (host.count ("begin 2"), 1);
            EXPECT_FLOAT_EQ (tune.getValue(), tune.getDefaultValue());
        }
        else
        {
            EXPECT_TRUE (host.events.empty());
            EXPECT_FLOAT_EQ (tune.getValue(), before);
        }

        stage.knob.removeListener (&bridge);
    }
}

TEST_F (OrbelKnobTest, DoubleClickResetsInsideTheGestureOfItsPress)
{
    auto& tune = parameter (Parameter::OscTune);
    tune.setValueNotifyingHost (0.9f);
    KnobStage stage (tune, strip());
    GestureBridge bridge (tune);
    stage.knob.addListener (&bridge);
    host.clear();

    stage.press();
    stage.release();
    // The second press opens a gesture, and the double click comes before its release, so the
    // reset falls inside that gesture.
    stage.press (juce::ModifierKeys::leftButtonModifier, 2);
    stage.knob.mouseDoubleClick (Mouse::at (stage.knob, stage.downAt, juce::ModifierKeys::leftButtonModifier, 2));
    stage.release();

    EXPECT_TRUE (host.gesturesArePaired());
    // Two presses, two gestures: the reset opens none of its own, unlike the alt-click.
    EXPECT_EQ (host.count ("begin 2"), 2);
    EXPECT_FLOAT_EQ (tune.getValue(), tune.getDefaultValue());

    // The bubble shows the reset value.
    ASSERT_NE (stage.knob.valueBubble, nullptr);
    EXPECT_EQ (stage.knob.valueBubble->getText(), tune.getText (tune.getDefaultValue(), 4));

    stage.knob.removeListener (&bridge);
}

//==============================================================================
TEST_F (OrbelKnobTest, WheelOnAContinuousKnobTakesTheFrameworkStepInOneGesture)
{
    // Starts in the middle, so a notch in either direction stays clear of the ends of the range.
    auto& wet = parameter (Parameter::DelayWet);
    wet.setValueNotifyingHost (0.5f);
    KnobStage stage (wet, strip());
    GestureBridge bridge (wet);
    stage.knob.addListener (&bridge);
    host.clear();

    // One notch moves the knob by 0.15 of its turn per unit of wheel delta.
    stage.knob.mouseWheelMove (Mouse::at (stage.knob, stage.centre(), {}), Mouse::notch (Mouse::x11Notch));
    EXPECT_NEAR (wet.getValue(), 0.5 + 0.15 * Mouse::x11Notch, 1e-5);
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin 15", "value 15", "end 15" }));

    stage.knob.mouseWheelMove (Mouse::at (stage.knob, stage.centre(), {}), Mouse::notch (-Mouse::x11Notch));
    // The step down is as large as the step up, so the value is back at its start.
    EXPECT_NEAR (wet.getValue(), 0.5, 1e-5);

    // The bubble shows the value.
    ASSERT_NE (stage.knob.valueBubble, nullptr);
    // The wheel alone brings up the bubble; no press came before it.
    EXPECT_TRUE (stage.knob.valueBubble->isVisible());

    stage.knob.removeListener (&bridge);
}

TEST_F (OrbelKnobTest, WheelStepsADiscreteParameterAndWrapsAround)
{
    SteppedParameter choice (3, true); // three values: 0, 0.5, 1

    // Three values make a step of 1 / (3 - 1) = 0.5. The direction comes from deltaY, a positive
    // deltaX on its own counts as down, and a reversed wheel turns the direction round.
    const struct
    {
        float start, deltaY, deltaX;
        bool reversed;
        double expected;
    } cases[] = {
        { 0.0f, 1.0f, 0.0f, false, 0.5 },  { 0.5f, 1.0f, 0.0f, false, 1.0 },
        { 1.0f, 1.0f, 0.0f, false, 0.0 },  // past the top: the bottom
        { 0.0f, -1.0f, 0.0f, false, 1.0 }, // past the bottom: the top
        { 0.5f, 0.0f, 1.0f, false, 0.0 },  // horizontal only: down
        { 0.5f, 1.0f, 0.0f, true, 0.0 },   // reversed wheel
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + " " + juce::String (c.deltaY) + " " + juce::String (c.deltaX));
        // A new stage follows for each case, so the knob reads this start value when it is bound.
        choice.setValue (c.start);
        KnobStage stage (choice, strip());
        stage.knob.mouseWheelMove (Mouse::at (stage.knob, stage.centre()), Mouse::notch (c.deltaY, c.deltaX, c.reversed));
        EXPECT_DOUBLE_EQ (stage.knob.getValue(), c.expected);
    }

    // The knob's own steps are the parameter's: a drag lands on one of its three values.
    choice.setValue (0.0f);
    KnobStage stage (choice, strip());
    stage.press();
    stage.dragBy (0.0f, -140.0f); // 0.56 of a turn
    stage.release();
    // 140 / 250 = 0.56 lies nearest to 0.5 among 0, 0.5 and 1, so the knob snaps there.
    EXPECT_DOUBLE_EQ (stage.knob.getValue(), 0.5);
}

TEST_F (OrbelKnobTest, StepCountsOfOneOrLessNeverDivideByZero)
{
    // One step is the critical count, as the step size 1 / (steps - 1) would divide by zero. The
    // counts 0 and -1 make no sensible step either. Both kinds of parameter are tried with each
    // count.
    for (int steps : { 1, 0, -1 })
        for (bool discrete : { true, false })
        {
            SCOPED_TRACE (juce::String (steps) + (discrete ? " discrete" : " continuous"));
            SteppedParameter odd (steps, discrete, 0.25f);
            KnobStage stage (odd, strip());

            EXPECT_TRUE (std::isfinite (stage.knob.getInterval()));
            EXPECT_DOUBLE_EQ (stage.knob.getValue(), 0.25);

            stage.knob.mouseWheelMove (Mouse::at (stage.knob, stage.centre()), Mouse::notch (Mouse::x11Notch));
            EXPECT_TRUE (std::isfinite (stage.knob.getValue()));
            // One line for both kinds: a discrete knob must stay at 0.25, a continuous one must
            // have moved away from it.
            EXPECT_EQ (stage.knob.getValue() == 0.25, discrete); // nothing to step to

            stage.press();
            stage.dragBy (30.0f, 0.0f);
            stage.release();
            // The drag may or may not move the value here; what matters is a finite result within
            // 0 and 1.
            EXPECT_TRUE (std::isfinite (stage.knob.getValue()));
            EXPECT_GE (stage.knob.getValue(), 0.0);
            EXPECT_LE (stage.knob.getValue(), 1.0);
        }
}

//==============================================================================
TEST_F (OrbelKnobTest, ValueEntrySetsTheParameterFromTheTypedText)
{
    auto& volume = parameter (Parameter::OscVol);
    volume.setValueNotifyingHost (0.6f);
    KnobStage stage (volume, strip());
    // No bridge is attached in this test, so the events below come from the entry's own write.
    host.clear();

    // Shift with the left button opens the entry in place of a drag.
    stage.press (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    stage.release();

    ASSERT_NE (stage.knob.editBubble, nullptr);
    auto& entry = *stage.knob.editBubble;
    EXPECT_EQ (entry.getParentComponent(), &stage.window);
    EXPECT_TRUE (entry.isVisible());
    EXPECT_EQ (entry.editor.getText(), volume.getText (0.6f, 12));
    // Directly below the knob with a gap of 5 pixels, as wide as the knob and 28 high.
    EXPECT_EQ (entry.getBounds(), juce::Rectangle<int> (30, 337 + 80 + 5, 80, 28));
    EXPECT_FLOAT_EQ (volume.getValue(), 0.6f); // opening changes nothing

    host.clear();
    // False suppresses the editor's change message, so the text takes effect with the return key
    // alone.
    entry.editor.setText (volume.getText (0.25f, 12), false);
    entry.textEditorReturnKeyPressed (entry.editor);
    // Compared with the value of the text and not with 0.25, because the displayed text may hold
    // fewer digits than the value.
    EXPECT_FLOAT_EQ (volume.getValue(), volume.getValueForText (volume.getText (0.25f, 12)));
    EXPECT_EQ (entry.editor.getText(), volume.getText (volume.getValue(), 12));
    // One change inside a gesture of its own, which a host in touch or latch automation records.
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin 3", "value 3", "end 3" }));

    // Text that is no value changes nothing and tells the host nothing; the entry shows the value.
    const float typedValue = volume.getValue();
    // The entry must check the whole text: "5k" starts with a number but is refused, and "nan",
    // "inf" and the overflowing "1e999" read as numbers but are not finite.
    for (const char* typed : { "abc", "-", "5k", "", "nan", "-nan", "inf", "1e999" })
    {
        SCOPED_TRACE (typed);
        host.clear();
        entry.editor.setText (typed, false);
        entry.textEditorReturnKeyPressed (entry.editor);

        // Compared exactly, since a refused text must not write even a nearly equal value.
        EXPECT_EQ (volume.getValue(), typedValue);
        EXPECT_EQ (entry.editor.getText(), volume.getText (typedValue, 12));
        EXPECT_TRUE (host.events.empty());
    }

    // A drag on the knob lets the entry go at once.
    stage.press();
    // One pixel is enough to dismiss the entry. No messages are pumped before the checks, so it
    // must go without a fade.
    stage.dragBy (1.0f, 0.0f);
    stage.release();
    EXPECT_FALSE (entry.isVisible());
    EXPECT_EQ (entry.getAlpha(), 0.0f);
}

TEST_F (OrbelKnobTest, BubblesSitUnderTheKnob)
{
    auto& glide = parameter (Parameter::Glide);
    glide.setValueNotifyingHost (0.5f);
    KnobStage stage (glide, strip());

    // The widths cover a knob at the entry's minimum width of 50, one below it and one above it.
    // The same bubbles are shown again each time and must move with the knob.
    for (int width : { 50, 40, 80 })
    {
        SCOPED_TRACE (width);
        stage.knob.setBounds (100, 200, width, width);

        stage.knob.showValueBubble();
        auto& bubble = *stage.knob.valueBubble;
        const auto font = stage.knob.getLookAndFeel().getSliderPopupFont (stage.knob);
        const auto textWidth = font.getStringWidth (bubble.getText());
        EXPECT_EQ (bubble.getParentComponent(), &stage.window);
        // Centred under the knob by the text width plus 20, though the bubble is 1 pixel wider
        // than that. With a text of 30 pixels under a 50-pixel knob it starts at x = 100 and is 51
        // wide. The height is 1.6 times the font height, cut to a whole number, plus 3.
        EXPECT_EQ (bubble.getBounds(), juce::Rectangle<int> (100 + (width - (textWidth + 20)) / 2, 200 + width + 5,
                                                             textWidth + 21, (int) (font.getHeight() * 1.6f) + 3));

        stage.knob.openValueEntry();
        // The entry is at least 50 wide; the surplus over the knob is split between both sides.
        const auto entryWidth = juce::jmax (width, 50);
        EXPECT_EQ (stage.knob.editBubble->getBounds(),
                   juce::Rectangle<int> (100 - (entryWidth - width) / 2, 200 + width + 5, entryWidth, 28));
    }

    // Under a 40-pixel knob the entry is 50 wide and starts 5 pixels to its left.
    stage.knob.setBounds (100, 200, 40, 40);
    stage.knob.openValueEntry();
    // Fixed numbers check the formula above: (50 - 40) / 2 = 5 puts the left edge at 95, and 200 +
    // 40 + 5 puts the top at 245.
    EXPECT_EQ (stage.knob.editBubble->getBounds(), juce::Rectangle<int> (95, 245, 50, 28));
}

TEST_F (OrbelKnobTest, ValueBubbleFadesInOnPressAndGoesAfterTheRelease)
{
    KnobStage stage (parameter (Parameter::Bits), strip());

    stage.press();
    ASSERT_NE (stage.knob.valueBubble, nullptr);
    auto& bubble = *stage.knob.valueBubble;
    EXPECT_TRUE (bubble.isVisible());
    // Both start as true, so the check below can pass just if the call has set them to false.
    bool clicksOnBubble = true, clicksOnChildren = true;
    bubble.getInterceptsMouseClicks (clicksOnBubble, clicksOnChildren);
    EXPECT_FALSE (clicksOnBubble || clicksOnChildren);
    // The fade ends at 242/255: wait for its end, not for a point on the way.
    EXPECT_TRUE (pumpUntil ([&] { return bubble.getAlpha() == 242.0f / 255.0f; }));

    stage.release();
    EXPECT_TRUE (bubble.isVisible()); // stays up for a while after the release
    EXPECT_TRUE (pumpUntil ([&] { return ! bubble.isVisible(); }, 3000));
    // Hidden and fully transparent, so that the next press can fade in from nothing.
    EXPECT_EQ (bubble.getAlpha(), 0.0f);
    // Gone, it leaves no timer running: neither its hide delay nor its fade.
    EXPECT_FALSE (bubble.isTimerRunning());
    EXPECT_EQ (orbel::FrameworkTimerThread::countRunningTimers(), 0);

    // The next press fades it in again from nothing.
    stage.press();
    EXPECT_TRUE (bubble.isVisible());
    // No messages have been pumped since the press, so the fade can hardly have begun.
    EXPECT_LT (bubble.getAlpha(), 0.5f);
    stage.release();
}

//==============================================================================
TEST_F (OrbelKnobTest, ContextMenuFollowsTheKnobState)
{
    KnobStage stage (parameter (Parameter::Attack), strip());
    auto& knob = stage.knob;

    // The lock section differs by the knob's state in its first item alone; both forms are shared
    // by the cases below.
    const std::string lockItems = "Parameter Lock >\n  Lock #1 [icon]\n  ---\n  Lock All #3\n  Unlock All #4\n";
    const std::string unlockItems = "Parameter Lock >\n  Unlock #2 [icon]\n  ---\n  Lock All #3\n  Unlock All #4\n";

    // Entry, MIDI learn and lock sections come in this order, and a section is left out when its
    // flag is off. Learn state 0 offers learning, 1 a disabled item and a stop, 2 the removal of
    // the controller.
    const struct
    {
        bool editable, learnable, lockable, locked;
        int learnState, controller;
        std::string expected;
    } cases[] = {
        { true, true, true, false, 0, -1, "Edit Value #8\n---\nMIDI Learn >\n  Learn... #5\n---\n" + lockItems },
        { true, true, true, true, 1, -1,
          "Edit Value #8\n---\nMIDI Learn >\n  Learning... #5 (disabled)\n  Stop Learning #6\n---\n" + unlockItems },
        { true, true, false, false, 2, 74, "Edit Value #8\n---\nMIDI Learn >\n  Remove CC(74) #7\n---\n" },
        { true, false, false, false, 0, -1, "Edit Value #8\n" },
        { false, false, true, false, 0, -1, lockItems },
        { false, true, false, false, 7, -1, "MIDI Learn >\n---\n" }, // unknown state: no learn item
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        knob.valueEditable = c.editable;
        knob.midiLearnable = c.learnable;
        knob.lockable = c.lockable;
        knob.locked = c.locked;
        knob.midiLearnState = c.learnState;
        knob.learnedController = c.controller;
        // One knob serves all the cases, so each build must start from an empty menu, or the items
        // of the case before would show up as well.
        knob.buildContextMenu();
        EXPECT_EQ (describeMenu (knob.contextMenu), c.expected);
    }
}

TEST_F (OrbelKnobTest, RightButtonOpensTheMenuCtrlDoesNotAndLeftHandedSwaps)
{
    auto& release = parameter (Parameter::Release);
    release.setValueNotifyingHost (0.2f);
    KnobStage stage (release, strip());
    GestureBridge bridge (release);
    stage.knob.addListener (&bridge);

    stage.press (kRightButton);
    stage.release();
    ASSERT_EQ (menus.shown, 1);
    EXPECT_EQ (menus.lastOptions->getTargetComponent(), &stage.knob);
    EXPECT_EQ (menus.lastOptions->getStandardItemHeight(), 24);
    // The menu is placed at the press point, converted from knob to screen coordinates.
    EXPECT_EQ (menus.lastOptions->getTargetScreenArea().getPosition(),
               stage.knob.localPointToGlobal (stage.centre()).toInt());

    stage.press (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    stage.release();
    EXPECT_EQ (menus.shown, 1);

    // Left-handed: the left (or middle) button opens the menu, the right button turns the knob.
    stage.knob.leftHanded = true;

    // Two presses, two more menus: the count goes from 1 to 3.
    for (int button : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::middleButtonModifier })
    {
        stage.press (juce::ModifierKeys (button));
        stage.release();
    }

    EXPECT_EQ (menus.shown, 3);

    host.clear();
    stage.press (kRightButton);
    stage.dragBy (25.0f, 0.0f, kRightButton);
    stage.release();
    EXPECT_EQ (menus.shown, 3);
    EXPECT_EQ (host.count ("begin 8"), 1);
    // The right button now drags as the left one did before: 0.2 + 25 / 250 = 0.3.
    EXPECT_NEAR (release.getValue(), 0.3f, 1e-5f);

    // A knob with nothing to offer opens nothing.
    stage.knob.leftHanded = false;
    // With all four offers withdrawn the menu would be empty, so it must not be shown.
    stage.knob.valueEditable = stage.knob.lockable = stage.knob.randomLockable = stage.knob.midiLearnable = false;
    stage.press (kRightButton);
    stage.release();
    EXPECT_EQ (menus.shown, 3);

    stage.knob.removeListener (&bridge);
}

TEST_F (OrbelKnobTest, MenuChoicesChangeTheKnobAndSendTheirMessages)
{
    KnobStage stage (parameter (Parameter::Sustain), strip());
    auto& knob = stage.knob;

    // The locks for randomising follow the parameter lock in these choices. Each case starts from
    // what the last one left, so 2 undoes the lock of 1 and 3.
    const struct
    {
        int id;
        const char* message;
        bool locked, randomLocked, iconShown;
        int learnState;
        bool removed;
    } cases[] = {
        { 1, "LockParameterUpdate", true, true, true, 0, false },
        { 3, "LockParameterAll", true, true, true, 0, false },
        { 2, "LockParameterUpdate", false, false, false, 0, false },
        { 4, "unLockParameterAll", false, false, false, 0, false },
        { 5, "midiLearning", false, false, false, 1, false },
        { 6, "midiLearnCancel", false, false, false, 0, false },
        { 7, "removeMidiLearned", false, false, false, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        stage.log.messages.clear();
        // Removal needs a learned controller, so state 2 is set for choice 7; the expected 0 then
        // shows that the choice resets it. Otherwise the state carries over, and 6 cancels the
        // learning that 5 began.
        knob.midiLearnState = c.id == 7 ? 2 : knob.midiLearnState;
        knob.learnedController = 74;

        stage.press (kRightButton);
        stage.release();
        menus.choose (c.id);
        // Action messages are posted and not sent directly, so the log stays empty until the
        // message loop has run.
        pumpMessages (30);

        EXPECT_EQ (stage.log.messages, juce::StringArray (c.message));
        EXPECT_EQ (knob.locked, c.locked);
        EXPECT_EQ (knob.randomLocked, c.randomLocked);
        EXPECT_EQ (knob.lockIcon.isVisible(), c.iconShown);
        EXPECT_EQ (knob.midiLearnState, c.learnState);
        EXPECT_EQ (knob.learnRemoved, c.removed);
    }

    // "Edit Value" opens the entry and sends nothing; a dismissed menu does nothing.
    stage.log.messages.clear();
    stage.press (kRightButton);
    menus.choose (8);
    stage.press (kRightButton);
    menus.choose (0);
    pumpMessages (30);
    EXPECT_TRUE (stage.log.messages.isEmpty());
    ASSERT_NE (knob.editBubble, nullptr);
    // Still open after the second menu was dismissed, so choice 0 does not close the entry.
    EXPECT_TRUE (knob.editBubble->isVisible());

    // A locked knob hides its mark while hidden and shows it again with itself.
    knob.handleMenuResult (1);
    knob.setVisible (false);
    EXPECT_FALSE (knob.lockIcon.isVisible());
    knob.setVisible (true);
    EXPECT_TRUE (knob.lockIcon.isVisible());
}

TEST_F (OrbelKnobTest, AMenuAnsweredAfterTheKnobIsGoneIsIgnored)
{
    juce::Component window;
    // Declared before the knob, so it outlives the knob, which keeps it as a listener to the end.
    MessageLog log;
    auto knob = std::make_unique<OrbelKnob> (juce::String());
    window.addAndMakeVisible (*knob);
    knob->setUp (&parameter (Parameter::Attack), strip(), kFrames, 0, 0, juce::Slider::RotaryHorizontalVerticalDrag);
    knob->addActionListener (&log);

    knob->mouseDown (Mouse::at (*knob, { 5.0f, 5.0f }, kRightButton));
    ASSERT_EQ (menus.shown, 1);

    // Answered while the knob lives: heard.
    menus.choose (3);
    pumpMessages (30);
    // Shows that this path delivers a message at all, without which the silence after the deletion
    // would prove nothing.
    EXPECT_EQ (log.messages, juce::StringArray ("LockParameterAll"));

    knob->mouseDown (Mouse::at (*knob, { 5.0f, 5.0f }, kRightButton));
    // The second menu is still unanswered here, so its answer finds no knob and must notice that
    // before it touches anything.
    knob.reset();
    menus.choose (3); // must not reach the deleted knob
    pumpMessages (30);
    // Still the one message from the first menu.
    EXPECT_EQ (log.messages.size(), 1);
}

//==============================================================================
TEST_F (OrbelKnobTest, ArrowBubbleFollowsTheDragAndGoesAfterTheRelease)
{
    auto& feedback = parameter (Parameter::DelayFeedback);
    feedback.setValueNotifyingHost (0.4f);
    juce::Component window;
    window.setBounds (0, 0, 750, 452);
    OrbelKnob knob ({});
    window.addAndMakeVisible (knob);
    knob.ownerWindow = &window;
    knob.setUp (&feedback, strip(), kFrames, 335, 337, juce::Slider::RotaryHorizontalVerticalDrag);
    // The arrow bubble is what a knob uses when no style is chosen.
    ASSERT_EQ (knob.popupStyle, 1);

    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown (Mouse::at (knob, centre, juce::ModifierKeys::leftButtonModifier));
    ASSERT_NE (knob.popupDisplay, nullptr);
    EXPECT_EQ (knob.popupDisplay->getParentComponent(), &window);
    EXPECT_TRUE (knob.popupDisplay->isVisible());

    knob.mouseDrag (Mouse::at (knob, centre + juce::Point<float> (50.0f, 0.0f), juce::ModifierKeys::leftButtonModifier, 1, centre));
    // The bubble must follow the knob's present value, 0.4 + 50 / 250 = 0.6. The next check rules
    // out that it still shows the text of the press.
    EXPECT_EQ (knob.popupDisplay->getText(), feedback.getText ((float) knob.getValue(), 4));
    EXPECT_NE (knob.popupDisplay->getText(), feedback.getText (0.4f, 4));

    // Its hide timer deletes it; the next touch makes a new one.
    knob.mouseUp (Mouse::at (knob, centre, {}, 1, centre));
    EXPECT_NE (knob.popupDisplay, nullptr);
    // The pointer becomes null by itself when the bubble goes, so the knob can tell that it needs
    // a new one.
    EXPECT_TRUE (pumpUntil ([&] { return knob.popupDisplay == nullptr; }, 3000));
    // The one child left is the knob; the bubble has not stayed behind in the window.
    EXPECT_EQ (window.getNumChildComponents(), 1);

    knob.mouseWheelMove (Mouse::at (knob, centre), Mouse::notch (Mouse::x11Notch));
    EXPECT_NE (knob.popupDisplay, nullptr);
}

TEST_F (OrbelKnobTest, ValueLabelTakesATypedValue)
{
    auto& resonance = parameter (Parameter::Resonance);
    resonance.setValueNotifyingHost (0.1f);
    OrbelKnob knob ({});
    // Set before setUp, which makes the room for the label.
    knob.popupStyle = 0;
    knob.setUp (&resonance, strip(), kFrames, 20, 30, juce::Slider::RotaryHorizontalVerticalDrag);

    // Room for the label under the frame.
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (20, 30, 160, 10 + 160 + 16));
    EXPECT_TRUE (knob.valueLabel.isVisible());
    // Until a value is entered or turned, the label shows the parameter's name.
    EXPECT_EQ (knob.valueLabel.getText(), "Resonance");
    EXPECT_EQ (knob.valueLabel.getBounds(), juce::Rectangle<int> (0, 166, 160, 16));

    const auto typed = resonance.getText (0.75f, 12);
    // The synchronous notification makes the label act as after typing, so the knob has its new
    // value when the call returns.
    knob.valueLabel.setText (typed, juce::sendNotificationSync);
    EXPECT_NEAR (knob.getValue(), resonance.getValueForText (typed), 1e-6);
    EXPECT_EQ (knob.valueLabel.getText(), knob.getTextFromValue (knob.getValue()));

    knob.mouseWheelMove (Mouse::at (knob, { 80.0f, 80.0f }), Mouse::notch (-Mouse::x11Notch));
    knob.mouseWheelMove (Mouse::at (knob, { 80.0f, 80.0f }), Mouse::notch (-Mouse::x11Notch));
    // Both notches go down, so adding one notch gives the value before the last step. The label is
    // expected to show that text after the second notch.
    EXPECT_EQ (knob.valueLabel.getText(), knob.getTextFromValue (knob.getValue() + 0.15 * Mouse::x11Notch));
}

} // namespace
