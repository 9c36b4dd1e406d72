/*
 * Drives one open plugin window through synthetic mouse events, menu results and direct processor
 * writes, then compares the widgets, the processor and what a host listener hears. A test that
 * starts from the processor writes a value and calls tick(), which carries it into the widgets. A
 * test that starts from the user acts on a widget, and where the change travels as a message it
 * calls deliverMessages() or pumpUntil() before it looks at the processor. The fixture's
 * processor, editor and window are shared by the steps of a test, so recorders and counters are
 * cleared or re-read between steps. Listeners that live inside a test body are removed from the
 * processor before that body ends.
 */
#include "EditorTestSupport.h"

#include "core/OrbelParameter.h"
#include "kit/LockLearnMenus.h"
#include "tests/kit/MenuCatcher.h"

#include <functional>
#include <set>
#include <vector>

namespace
{
using zapling::test::MenuCatcher;
using zapling::test::OpenWindowFixture;
using zapling::test::pumpUntil;
using Parameter = ZaplingAudioProcessor::OrbelParameter;
using Rect = juce::Rectangle<int>;

/** Windows that find the skin's pictures ready. */
struct MainPanelTest : OpenWindowFixture
{
    // The index is the enumerator itself, so a test names a parameter as the product does and gets
    // the very object that a bound control must point at. The layout test relies on this when it
    // compares addresses.
    juce::AudioProcessorParameter& parameter (int index) { return *processor->parameters[(size_t) index]; }
    /** Widgets report menu choices as action messages, delivered by the message loop. */
    static void deliverMessages() { zapling::test::pumpFor (30); }
};

/** What the host hears: gestures and values of every parameter, in order. */
struct HostRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ({ 'v', index, value });
    }
    // Changes outside the parameters are dropped here so that they cannot mix with gesture
    // strings; the last test counts them with a listener of its own.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        // Gesture events carry no value, so 0.0f only fills the field; read `value` for events of
        // kind 'v' alone.
        events.push_back ({ 'b', index, 0.0f });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'e', index, 0.0f });
    }

    /** The kinds of event for one parameter, as a string ("bvve"). */
    std::string kindsFor (int index) const
    {
        // Picks one parameter's events out of the shared list and keeps their order, so a click
        // that also moved another parameter still reads as "bve" for its own. The string is empty
        // when the host heard nothing of that parameter, which the right-click test relies on.
        std::string kinds;
        for (const auto& event : events)
            if (event.index == index)
                kinds += event.kind;
        return kinds;
    }

    struct Event
    {
        char kind;
        int index;
        float value;
    };
    // Holds the events of all parameters and grows until a test clears it. A test that checks one
    // step on its own has to clear it first, or the events of the step before are counted too.
    std::vector<Event> events;
};

// Builds an event whose position is relative to the component. Without a press position the event
// counts as not dragged. With one, the last argument follows from comparing the two: a press at
// (40, 40) and a position of (40, 45) make a drag, while a release back at (40, 40) does not.
juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers,
                               juce::Point<float> downPosition = { -1.0f, -1.0f })
{
    // The clock is read once, at the first call, and then counted up by one millisecond per event.
    // Events made within the same real millisecond therefore still have distinct, rising times.
    static juce::int64 ms = juce::Time::currentTimeMillis();
    const juce::Time time (++ms);
    // A negative x is the mark for "no press position given", so a real press position left of the
    // component cannot be passed in.
    const auto down = downPosition.x < 0.0f ? position : downPosition;
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, time, down, time, 1,
                             position != down);
}

// Used for presses and drags with the main button. Most releases below pass empty modifiers
// instead, as no button is down any more by then.
const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

/** True when the menu holds an enabled item with this text, at any depth. */
bool menuHasItem (const juce::PopupMenu& menu, const juce::String& text)
{
    // The whole text has to match, case included, so "Remove CC(74)" is found only when the item
    // carries that controller number. The search ends at the first match.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return true;
    return false;
}

//==============================================================================
TEST_F (MainPanelTest, EveryControlSitsAtItsDesignPlaceBoundToItsParameter)
{
    auto& w = *window;

    // Bounds are in window coordinates, which holds because each knob is checked to be a direct
    // child of the window. The amplitude and pitch envelope knobs overlap in this table, as only
    // one of the two groups is shown at a time.
    struct KnobCase
    {
        orbel::OrbelKnob* knob;
        int parameter;
        Rect bounds;
    };

    // In the order the panel binds them.
    const KnobCase knobs[] = {
        { &w.lfoRateKnob, Parameter::LFORate, { 30, 81, 80, 80 } },
        { &w.lfoAmtKnob, Parameter::LFOAmt, { 284, 81, 80, 80 } },
        { &w.attackKnob, Parameter::Attack, { 385, 81, 80, 80 } },
        { &w.decayKnob, Parameter::Decay, { 472, 81, 80, 80 } },
        { &w.sustainKnob, Parameter::Sustain, { 559, 81, 80, 80 } },
        { &w.releaseKnob, Parameter::Release, { 646, 81, 80, 80 } },
        { &w.pitchAmountKnob, Parameter::PitchAmount, { 378, 84, 80, 80 } },
        { &w.pitchAttackKnob, Parameter::PitchAttack, { 451, 84, 80, 80 } },
        { &w.pitchDecayKnob, Parameter::PitchDecay, { 517, 84, 80, 80 } },
        { &w.pitchSustainKnob, Parameter::PitchSustain, { 583, 84, 80, 80 } },
        { &w.pitchReleaseKnob, Parameter::PitchRelease, { 649, 84, 80, 80 } },
        { &w.oscFineTuneKnob, Parameter::OscFineTune, { 30, 203, 80, 80 } },
        { &w.oscTuneKnob, Parameter::OscTune, { 128, 203, 80, 80 } },
        { &w.oscVolKnob, Parameter::OscVol, { 226, 203, 80, 80 } },
        { &w.subOscVolKnob, Parameter::SubOscVol, { 432, 203, 80, 80 } },
        { &w.glideKnob, Parameter::Glide, { 635, 203, 80, 80 } },
        { &w.cutoffKnob, Parameter::Cutoff, { 30, 337, 80, 80 } },
        { &w.resonanceKnob, Parameter::Resonance, { 128, 337, 80, 80 } },
        { &w.delayTimeKnob, Parameter::DelayTime, { 242, 337, 80, 80 } },
        { &w.delayFeedbackKnob, Parameter::DelayFeedback, { 335, 337, 80, 80 } },
        { &w.delayWetKnob, Parameter::DelayWet, { 428, 337, 80, 80 } },
        { &w.bitsKnob, Parameter::Bits, { 537, 337, 80, 80 } },
        { &w.sampleRateKnob, Parameter::SampleRate, { 635, 337, 80, 80 } },
    };

    // Stops the test on a different count, because the loop below uses the same index for the
    // window's list and for this table.
    ASSERT_EQ (w.knobList.size(), (int) std::size (knobs));

    for (size_t i = 0; i < std::size (knobs); ++i)
    {
        const auto& c = knobs[i];
        SCOPED_TRACE (c.knob->getName());
        EXPECT_EQ (w.knobList[(int) i], c.knob) << "bound in layout order";
        EXPECT_EQ (c.knob->getParentComponent(), &w);
        EXPECT_EQ (c.knob->getBounds(), c.bounds);
        // Compares addresses, not values or names: a knob bound to another parameter that happens
        // to have the same value would still fail.
        EXPECT_EQ (c.knob->parameter, &parameter (c.parameter));
        EXPECT_EQ (c.knob->popupStyle, 2);
        EXPECT_TRUE (c.knob->midiLearnable);
        EXPECT_TRUE (c.knob->lockable);
        // Its lock mark sits in the window at its top-left corner, above it (and under what covers it).
        EXPECT_EQ (c.knob->lockIcon.getParentComponent(), &w);
        // The mark is placed two pixels in from the knob's corner. For the Cutoff knob at (30,
        // 337) that gives a 13 by 13 mark at (32, 339).
        EXPECT_EQ (c.knob->lockIcon.getBounds(), Rect (c.bounds.getX() + 2, c.bounds.getY() + 2, 13, 13));
        // Among siblings a higher child index is drawn later, so the mark has to come after its
        // knob or the knob would paint over it.
        EXPECT_GT (w.getIndexOfChildComponent (&c.knob->lockIcon), w.getIndexOfChildComponent (c.knob));
        // An always-on-top mark would stay in front of its siblings, and would so show through the
        // step-sequencer panel when that opens over the knobs.
        EXPECT_FALSE (c.knob->lockIcon.isAlwaysOnTop());
    }

    struct ControlCase
    {
        const char* name;
        juce::Component* control;
        Rect bounds;
    };

    // Each of the two framed boxes starts one pixel left of and above its frame and ends on the
    // same right and bottom edges: the destination box runs from x 184 and its frame from 185, and
    // both end at 271. The background cover starts at y 42, which leaves the strip above it
    // uncovered.
    const ControlCase controls[] = {
        { "oscillator-wave box", &w.oscWaveBox, { 343, 215, 64, 57 } },
        { "LFO-wave box", &w.lfoWaveBox, { 128, 110, 36, 36 } },
        { "LFO-destination frame", &w.lfoDestFrame, { 185, 118, 86, 21 } },
        { "LFO-destination box", &w.lfoDestBox, { 184, 117, 87, 22 } },
        { "LFOSync", &w.lfoSyncButton, { 24, 64, 20, 20 } },
        { "envelope-target switch", &w.envelopeTargetSwitch, { 381, 64, 20, 20 } },
        { "sub-oscillator tune frame", &w.subOscTuneFrame, { 542, 210, 55, 21 } },
        { "sub-oscillator tune box", &w.subOscTuneBox, { 541, 209, 56, 22 } },
        { "link mark", &w.subOscLink, { 509, 219, 29, 24 } },
        { "MonoPoly", &w.monoPolyButton, { 559, 254, 20, 20 } },
        { "FilterMode", &w.filterModeButton, { 25, 320, 20, 20 } },
        { "DelaySync", &w.delaySyncButton, { 238, 320, 20, 20 } },
        { "waveform frame", &w.waveformFrame, { 334, 203, 82, 83 } },
        { "waveform monitor", &w.waveformMonitor, { 340, 216, 71, 60 } },
        { "background cover", &w.backgroundCover, { 0, 42, 750, 409 } },
        { "step-sequencer panel", &w.stepperPanel, { 140, 68, 473, 325 } },
    };

    for (const auto& c : controls)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.control->getParentComponent(), &w);
        EXPECT_EQ (c.control->getBounds(), c.bounds);
    }

    EXPECT_FALSE (w.backgroundCover.isVisible());
    EXPECT_FALSE (w.stepperPanel.isVisible());
    bool clicks = true, childClicks = true;
    // Both flags are preset to true, the opposite of what is expected for clicks, so the result
    // below must come from the call and not from the starting value.
    w.waveformMonitor.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    // The parameter switches after the top bar's, in layout order.
    const orbel::OrbelButton* switches[] = { &w.lfoSyncButton, &w.monoPolyButton, &w.filterModeButton, &w.delaySyncButton };
    // Paired with the switches above by index; an entry added to one array needs its partner at
    // the same place in the other.
    const int switchParameters[] = { Parameter::LFOSync, Parameter::MonoPoly, Parameter::FilterMode, Parameter::DelaySync };

    for (size_t i = 0; i < std::size (switches); ++i)
    {
        // The list holds pointers to non-const buttons, so the cast only makes the lookup compile;
        // nothing is changed through it.
        EXPECT_TRUE (w.parameterButtonList.contains (const_cast<orbel::OrbelButton*> (switches[i])));
        EXPECT_EQ (switches[i]->parameter, &parameter (switchParameters[i]));
        // Only the position is compared here, not the size: the switch at (24, 64) has its mark at
        // (26, 66).
        EXPECT_EQ (switches[i]->lockIcon.getBounds().getPosition(), switches[i]->getPosition() + juce::Point<int> (2, 2));
    }

    // This switch has no parameter behind it. Its state lives in the processor's envelopeTarget,
    // which is why the window has to treat it apart from the parameter switches.
    EXPECT_EQ (w.envelopeTargetSwitch.parameter, nullptr);
}

TEST_F (MainPanelTest, EveryCaptionSitsAtItsDesignPlaceInItsStyle)
{
    auto& w = *window;

    // Captions are centred on their knobs. The CUTOFF caption spans x 20 to 120 and its knob x 30
    // to 110, so both have their centre at 70. The wider FINE TUNE caption, 15 to 125, keeps the
    // same centre.
    struct CaptionCase
    {
        const char* text;
        Rect bounds;
    };

    // Captions under the controls, in the order they are made.
    const CaptionCase knobCaptions[] = {
        { "RATE", { 20, 154, 100, 22 } },      { "WAVE", { 118, 154, 56, 22 } },
        { "DESTINATION", { 174, 154, 107, 22 } }, { "AMOUNT", { 274, 154, 100, 22 } },
        { "ATTACK", { 375, 154, 100, 22 } },   { "DECAY", { 462, 154, 100, 22 } },
        { "SUSTAIN", { 549, 154, 100, 22 } },  { "RELEASE", { 636, 154, 100, 22 } },
        { "AMOUNT", { 368, 154, 100, 22 } },   { "ATTACK", { 441, 154, 100, 22 } },
        { "DECAY", { 507, 154, 100, 22 } },    { "SUSTAIN", { 573, 154, 100, 22 } },
        { "RELEASE", { 639, 154, 100, 22 } },  { "FINE TUNE", { 15, 276, 110, 22 } },
        { "TUNE", { 118, 276, 100, 22 } },     { "VOLUME", { 216, 276, 100, 22 } },
        { "SUB OSC", { 422, 276, 100, 22 } },  { "GLIDE", { 625, 276, 100, 22 } },
        { "OCT", { 541, 187, 56, 22 } },       { "POLY", { 549, 276, 40, 22 } },
        { "WAVEFORM", { 0, 286, 750, 24 } },   { "CUTOFF", { 20, 410, 100, 22 } },
        { "RESONANCE", { 118, 410, 100, 22 } }, { "TIME", { 232, 410, 100, 22 } },
        { "FEEDBACK", { 325, 410, 100, 22 } }, { "WET", { 418, 410, 100, 22 } },
        { "BITS", { 527, 410, 100, 22 } },     { "DOWNSAMPLE", { 625, 410, 100, 22 } },
    };
    const CaptionCase sectionTitles[] = {
        { "LFO", { 14, 58, 360, 24 } },    { "ENVELOPE", { 376, 58, 360, 24 } }, { "OSCILLATOR", { 0, 182, 750, 24 } },
        { "FILTER", { 13, 315, 214, 24 } }, { "DELAY", { 229, 315, 293, 24 } }, { "CRUSHER", { 521, 315, 214, 24 } },
    };

    // Lets one loop check both caption lists, which differ in their texts, places and font height
    // but share colour, weight, horizontal scale and click behaviour.
    struct ListCase
    {
        juce::OwnedArray<OrbelLabel>* list;
        const CaptionCase* cases;
        size_t count;
        float fontHeight;
    };

    const ListCase lists[] = {
        { &w.knobCaptions, knobCaptions, std::size (knobCaptions), 13.5f },
        { &w.sectionTitles, sectionTitles, std::size (sectionTitles), 15.5f },
    };

    for (const auto& list : lists)
    {
        // The rows are matched by index and some texts occur twice, such as ATTACK for each
        // envelope, so order and count are part of what is checked.
        ASSERT_EQ (list.list->size(), (int) list.count);

        for (size_t i = 0; i < list.count; ++i)
        {
            auto* label = (*list.list)[(int) i];
            SCOPED_TRACE (list.cases[i].text);
            EXPECT_EQ (label->getText(), list.cases[i].text);
            EXPECT_EQ (label->getBounds(), list.cases[i].bounds);
            EXPECT_EQ (label->getParentComponent(), &w);
            EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xffb6c2cc));
            EXPECT_FLOAT_EQ (label->getFont().getHeight(), list.fontHeight);
            EXPECT_TRUE (label->getFont().isBold());
            EXPECT_FLOAT_EQ (label->getFont().getHorizontalScale(), 0.95f);
            bool clicks = true, childClicks = true;
            label->getInterceptsMouseClicks (clicks, childClicks);
            EXPECT_FALSE (clicks);
        }
    }

    ASSERT_EQ (w.smallCaptions.size(), 1);
    // The named pointer and the list entry have to be the same object; a rebuild that refreshed
    // only one of them would leave the pointer to a stale label.
    ASSERT_EQ (w.envelopeTargetCaption, w.smallCaptions[0]);
    EXPECT_EQ (w.envelopeTargetCaption->getBounds(), Rect (398, 62, 50, 22));
    EXPECT_EQ (w.envelopeTargetCaption->getText(), "VOLUME");
    EXPECT_FLOAT_EQ (w.envelopeTargetCaption->getFont().getHeight(), 11.5f);
    // The flags start as the reverse of the expected result, so both have to be written by the
    // call. Unlike the other captions this one takes clicks, because a click on it switches the
    // envelope target.
    bool clicks = false, childClicks = true;
    w.envelopeTargetCaption->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_TRUE (clicks);
    EXPECT_FALSE (childClicks);
    // The index counts from zero in the order of knobCaptions above, where WAVEFORM is the
    // twenty-first row. A caption inserted before it moves this number.
    EXPECT_EQ (w.waveformCaption, w.knobCaptions[20]);
}

TEST_F (MainPanelTest, TheListBoxesHoldTheirItemsOnceAfterEveryRebuild)
{
    auto& w = *window;
    // The values do not rise with the index: item 9 is 0.20, item 10 is 0.34 and item 14 is 0.22.
    // An item's value can therefore not be computed from its place in the list, and a reordered
    // list would select other waves for stored values.
    const float oscValues[] = { 0.02f, 0.04f, 0.06f, 0.08f, 0.10f, 0.12f, 0.14f, 0.16f, 0.18f, 0.20f, 0.34f, 0.26f, 0.28f,
                                0.30f, 0.22f, 0.24f, 0.32f, 0.36f, 0.52f, 0.54f, 0.56f, 0.58f, 0.60f, 0.62f, 0.64f, 0.66f };
    // Taken before any rebuild, so the count in the second pass shows whether the rebuild left old
    // child components behind.
    const int childrenBefore = w.getNumChildComponents();

    // The first pass checks the window as it was opened, and the second checks it again after the
    // two init calls at the end of the first.
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE (run);

        // Ends the test on a wrong count before the loops below index the values and texts.
        ASSERT_EQ (w.oscWaveBox.getNumItems(), 26);
        for (int i = 0; i < 26; ++i)
            EXPECT_FLOAT_EQ (w.oscWaveBox.values[i], oscValues[i]) << i;
        // Items 10 and 14 are checked by name because they stand where the values jump, so a
        // mix-up of texts and values would show here.
        EXPECT_EQ (w.oscWaveBox.texts[10], "String");
        EXPECT_EQ (w.oscWaveBox.texts[14], "Motor");
        EXPECT_TRUE (w.oscWaveBox.imageHidden);
        EXPECT_FALSE (w.oscWaveBox.imageView.isVisible());
        EXPECT_TRUE (w.oscWaveBox.lockable && w.oscWaveBox.randomLockable);

        EXPECT_EQ (w.lfoWaveBox.texts, juce::StringArray ({ "Sine", "Triangle", "Ramp Up", "Ramp Down", "Square", "Sample & Hold" }));
        EXPECT_FLOAT_EQ (w.lfoWaveBox.values[3], 0.99f);
        // Equality of two images means that they share the same pixel data, so this checks that
        // the box uses the store's own picture and not a copy of it.
        EXPECT_TRUE (w.lfoWaveBox.images[2] == store()->getSkinImage (SharedData::lfo6Slot));
        EXPECT_TRUE (w.lfoWaveBox.lockable);

        EXPECT_EQ (w.lfoDestBox.texts, juce::StringArray ({ "PITCH", "VOLUME", "CUTOFF", "DOWNSAMPLE" }));
        EXPECT_FLOAT_EQ (w.lfoDestBox.values[3], 0.35f);
        EXPECT_EQ (w.subOscTuneBox.texts, juce::StringArray ({ "-24", "-12", "0" }));
        EXPECT_TRUE (w.subOscTuneBox.lockable && w.subOscTuneBox.randomLockable);
        EXPECT_EQ (w.lfoDestBox.valueLabel.findColour (juce::Label::textColourId), juce::Colour (0xffc2ccd5));

        EXPECT_EQ (w.knobList.size(), 23);
        EXPECT_EQ (w.knobCaptions.size(), 28);
        EXPECT_EQ (w.getNumChildComponents(), childrenBefore) << "a rebuild replaces, never adds";

        w.initTopBar();
        w.initUI();
    }
}

TEST_F (MainPanelTest, TheEnvelopeSectionShowsTheTargetAndItsCaptionSwitchesIt)
{
    auto& w = *window;
    const auto amplitude = { &w.attackKnob, &w.decayKnob, &w.sustainKnob, &w.releaseKnob };
    const auto pitch = { &w.pitchAmountKnob, &w.pitchAttackKnob, &w.pitchDecayKnob, &w.pitchSustainKnob, &w.pitchReleaseKnob };

    // Checks both groups in both states. They occupy the same area, so it is not enough that the
    // wanted group is shown; the other one has to be hidden as well.
    auto expectShown = [&] (bool pitchShown)
    {
        for (auto* knob : amplitude)
            EXPECT_EQ (knob->isVisible(), ! pitchShown) << knob->getName();
        for (auto* knob : pitch)
            EXPECT_EQ (knob->isVisible(), pitchShown) << knob->getName();
        for (auto* caption : w.amplitudeEnvelopeCaptions)
            EXPECT_EQ (caption->isVisible(), ! pitchShown);
        for (auto* caption : w.pitchEnvelopeCaptions)
            EXPECT_EQ (caption->isVisible(), pitchShown);
        EXPECT_EQ (w.envelopeTargetCaption->getText(), pitchShown ? "PITCH" : "VOLUME");
    };

    expectShown (false);

    // A restored state selects the pitch envelope: the next tick shows it.
    processor->envelopeTarget = true;
    // The field was written straight into the processor, so nothing has told the window; the
    // synchronisation is what carries it over.
    tick();
    expectShown (true);

    // A click on the caption switches back.
    w.envelopeTargetCaption->mouseDown (mouseEventOn (*w.envelopeTargetCaption, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
    // (the switch's click arrives through the message loop)
    EXPECT_TRUE (pumpUntil ([this] { return ! processor->envelopeTarget; }, 5000));
    expectShown (false);
}

//==============================================================================
TEST_F (MainPanelTest, TheTickMovesControlsTheProcessorChangedButNeverAKnobTheMouseHolds)
{
    auto& w = *window;
    auto& cutoff = parameter (Parameter::Cutoff);

    // Values go in as normalised 0 to 1 numbers, for lists too: there the number has to be the one
    // its item stores, such as 0.56 for item 20 of the oscillator box.
    cutoff.setValueNotifyingHost (0.25f);
    parameter (Parameter::MonoPoly).setValueNotifyingHost (1.0f);
    parameter (Parameter::LFODest).setValueNotifyingHost (0.25f);   // CUTOFF
    parameter (Parameter::SubOscTune).setValueNotifyingHost (0.0f); // -24
    parameter (Parameter::OscWave).setValueNotifyingHost (0.56f);   // Custom 3
    tick();

    EXPECT_NEAR (w.cutoffKnob.getValue(), (double) cutoff.getValue(), 1.0e-6);
    // The text is compared with the knob's own formatting of its present value, which catches a
    // tick that moves the knob but leaves the old text standing.
    EXPECT_EQ (w.cutoffKnob.valueLabel.getText(), w.cutoffKnob.getTextFromValue (w.cutoffKnob.getValue()));
    EXPECT_TRUE (w.monoPolyButton.getToggleState());
    EXPECT_EQ (w.lfoDestBox.selectedIndex, 2);
    EXPECT_EQ (w.subOscTuneBox.selectedIndex, 0);
    // Item 20 holds 0.56 in the value table of the list-box test above, so the tick has to search
    // by value and not scale the number to an index.
    EXPECT_EQ (w.oscWaveBox.selectedIndex, 20);
    EXPECT_TRUE (w.editorButton.isVisible()) << "a custom wave: the EDITOR button instead of the caption";
    EXPECT_FALSE (w.waveformCaption->isVisible());
    EXPECT_EQ (w.waveformMonitor.waveNumber, 20) << "no voice sounds: the selected wave";
    EXPECT_TRUE (w.stepperPanel.stepLamps[0].getToggleState());

    // Held: the host's values do not move it; released, it follows at the next tick.
    const auto centre = w.cutoffKnob.getLocalBounds().getCentre().toFloat();
    w.cutoffKnob.mouseDown (mouseEventOn (w.cutoffKnob, centre, leftButton));
    // Read after the press, so that the comparison is with what the knob shows while held,
    // whatever the press itself did to it.
    const auto held = w.cutoffKnob.getValue();
    cutoff.setValueNotifyingHost (0.9f);
    tick();
    tick();
    EXPECT_DOUBLE_EQ (w.cutoffKnob.getValue(), held);
    // Releases at the point of the press, so the release is no drag and the knob has no new value
    // of its own to send. The next tick can then bring in the 0.9.
    w.cutoffKnob.mouseUp (mouseEventOn (w.cutoffKnob, centre, {}, centre));
    tick();
    EXPECT_NEAR (w.cutoffKnob.getValue(), (double) cutoff.getValue(), 1.0e-6);

    parameter (Parameter::OscWave).setValueNotifyingHost (0.10f); // Saw
    tick();
    EXPECT_FALSE (w.editorButton.isVisible());
    EXPECT_TRUE (w.waveformCaption->isVisible());
}

TEST_F (MainPanelTest, AKnobDragAndASwitchClickReachTheHostAsWholeGestures)
{
    auto& w = *window;
    HostRecorder host;
    processor->addListener (&host);

    // A drag (downwards: the filter starts fully open): one begin, values, one end.
    const auto centre = w.cutoffKnob.getLocalBounds().getCentre().toFloat();
    w.cutoffKnob.mouseDown (mouseEventOn (w.cutoffKnob, centre, leftButton));
    // Eight drags, 5 to 40 pixels below the press point. Each position is measured from the press
    // and not from the drag before it.
    for (int dy = 5; dy <= 40; dy += 5)
        w.cutoffKnob.mouseDrag (mouseEventOn (w.cutoffKnob, centre + juce::Point<float> (0.0f, (float) dy), leftButton, centre));
    w.cutoffKnob.mouseUp (mouseEventOn (w.cutoffKnob, centre + juce::Point<float> (0.0f, 40.0f), {}, centre));

    const auto kinds = host.kindsFor (Parameter::Cutoff);
    // Guards front() and back() against an empty string, and asks for at least one value between
    // the begin and the end.
    ASSERT_GE (kinds.size(), 3u) << kinds;
    EXPECT_EQ (kinds.front(), 'b');
    EXPECT_EQ (kinds.back(), 'e');
    // The first and last letters alone would also fit "bvebve", which is two gestures; the counts
    // rule that out.
    EXPECT_EQ (std::count (kinds.begin(), kinds.end(), 'b'), 1) << kinds;
    EXPECT_EQ (std::count (kinds.begin(), kinds.end(), 'e'), 1) << kinds;
    // The parameter is compared with the knob and not with a fixed number, so the test does not
    // depend on how far a pixel of drag moves the value.
    EXPECT_FLOAT_EQ (parameter (Parameter::Cutoff).getValue(), (float) w.cutoffKnob.getValue());

    // A switch: begin, exactly one value, end; and back.
    for (int click = 0; click < 2; ++click)
    {
        // Worked out from the present value before each click, so the first click flips the switch
        // and the second has to bring it back.
        const float expected = parameter (Parameter::MonoPoly).getValue() > 0.5f ? 0.0f : 1.0f;
        host.events.clear();
        w.monoPolyButton.mouseDown (mouseEventOn (w.monoPolyButton, { 5.0f, 5.0f }, leftButton));
        w.monoPolyButton.mouseUp (mouseEventOn (w.monoPolyButton, { 5.0f, 5.0f }, {}));
        // No message loop runs between the click and this check, so begin, value and end all have
        // to reach the host during the mouse calls themselves.
        EXPECT_EQ (host.kindsFor (Parameter::MonoPoly), "bve");
        EXPECT_FLOAT_EQ (parameter (Parameter::MonoPoly).getValue(), expected);
    }

    // A list choice is one change without a gesture.
    host.events.clear();
    zapling::test::chooseItem (w.lfoDestBox, 3);
    deliverMessages();
    // The string is exact, so a gesture around the choice or a second value would fail.
    EXPECT_EQ (host.kindsFor (Parameter::LFODest), "v");
    EXPECT_FLOAT_EQ (parameter (Parameter::LFODest).getValue(), 0.35f);

    // The recorder ends with this function while the processor lives on in the fixture, so it has
    // to leave the listener list here or the processor would keep a dangling pointer.
    processor->removeListener (&host);
}

TEST_F (MainPanelTest, AQuickRightClickOpensTheControlsMenuThoughTheMouseAlreadyReadsUp)
{
    // Press and release arrive together (a quick click, a touchpad tap): by the time the press
    // is handled the mouse reads as up, and only the event still holds the right button.
    juce::ModifierKeys::currentModifiers = {};
    const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

    auto& w = *window;
    HostRecorder host;
    processor->addListener (&host);
    MenuCatcher menus;

    const struct
    {
        const char* name;
        juce::Component* control;
        int parameter;
        /** What the menu offers; none: the control has no menu and the press does nothing. */
        const char* menuItem;
    } controls[] = {
        { "Cutoff knob", &w.cutoffKnob, Parameter::Cutoff, "MIDI Learn" },
        { "POLY switch", &w.monoPolyButton, Parameter::MonoPoly, "Lock All" },
        { "Bypass switch", &w.bypassButton, Parameter::Bypass, nullptr },
        { "LFO wave box", &w.lfoWaveBox, Parameter::LFOWave, "Lock All" },
        { "LFO destination box", &w.lfoDestBox, Parameter::LFODest, "Lock All" },
        { "oscillator wave box", &w.oscWaveBox, Parameter::OscWave, "Lock All" },
        { "sub-oscillator tune box", &w.subOscTuneBox, Parameter::SubOscTune, "Lock All" },
    };

    for (const auto& c : controls)
    {
        SCOPED_TRACE (c.name);
        const auto before = parameter (c.parameter).getValue();
        // The counter runs on across the controls, so each round compares with its own starting
        // count.
        const int shown = menus.shown;
        host.events.clear();
        // Empties what the control before left, so that an old "Lock All" item cannot pass for
        // this control's menu.
        menus.lastMenu.clear();

        const auto centre = c.control->getLocalBounds().getCentre().toFloat();
        c.control->mouseDown (mouseEventOn (*c.control, centre, rightButton));
        c.control->mouseUp (mouseEventOn (*c.control, centre, rightButton));
        deliverMessages();

        // Exactly one more menu for a control that has one, and an unchanged count for the Bypass
        // switch, whose entry names no item.
        EXPECT_EQ (menus.shown, shown + (c.menuItem != nullptr ? 1 : 0));
        if (c.menuItem != nullptr)
        {
            EXPECT_TRUE (menuHasItem (menus.lastMenu, c.menuItem));
        }
        EXPECT_EQ (host.kindsFor (c.parameter), "") << "nothing reaches the host";
        // Exact equality is right here, since no write at all is expected.
        EXPECT_EQ (parameter (c.parameter).getValue(), before);
    }

    processor->removeListener (&host);
}

TEST_F (MainPanelTest, ALeftHandedMouseSwapsTheButtonsOnTheListBoxesToo)
{
    auto& w = *window;
    MenuCatcher menus;
    orbel::ListSelector* const boxes[] = { &w.lfoWaveBox, &w.lfoDestBox, &w.oscWaveBox, &w.subOscTuneBox };

    // True when a press with these buttons opens the box's lock menu, false for its item list.
    auto opensLockMenu = [&] (orbel::ListSelector& box, int button)
    {
        // Both buttons have to open exactly one menu, so the count alone cannot tell them apart;
        // the "Lock All" item does.
        const int shown = menus.shown;
        const auto centre = box.getLocalBounds().getCentre().toFloat();
        box.mouseDown (mouseEventOn (box, centre, juce::ModifierKeys (button)));
        box.mouseUp (mouseEventOn (box, centre, juce::ModifierKeys (button)));
        EXPECT_EQ (menus.shown, shown + 1);
        return menuHasItem (menus.lastMenu, "Lock All");
    };

    // Chosen in the options menu (pushed into the open window), and in a window built with it.
    const std::function<void()> setLeftHanded[] = {
        [&] { w.applyLeftHandedMouse (true); },
        [&] { w.graphicsUpdatedCallback(); },
    };

    for (const auto& makeLeftHanded : setLeftHanded)
    {
        // Set before either way runs: graphicsUpdatedCallback takes no value, so the choice has to
        // be found in the processor.
        processor->leftHandedMouse = true;
        makeLeftHanded();

        for (auto* box : boxes)
        {
            // The number of items serves as the label of a failure; 6, 4, 26 and 3 are all
            // different and so name the box.
            SCOPED_TRACE (box->getNumItems());
            EXPECT_TRUE (opensLockMenu (*box, juce::ModifierKeys::leftButtonModifier));
            EXPECT_FALSE (opensLockMenu (*box, juce::ModifierKeys::rightButtonModifier));
        }

        // Puts both the processor and the window back, so that the second way starts from a
        // right-handed window and cannot pass on what the first one left.
        processor->leftHandedMouse = false;
        w.applyLeftHandedMouse (false);
        EXPECT_FALSE (opensLockMenu (w.lfoDestBox, juce::ModifierKeys::leftButtonModifier));
        EXPECT_TRUE (opensLockMenu (w.lfoDestBox, juce::ModifierKeys::rightButtonModifier));
    }
}

TEST_F (MainPanelTest, SavedLocksShowASecondInAndTheLockStringFollowsTheWidgetsInListOrder)
{
    // A second window on a processor whose saved state locks three parameters.
    closeEditor (*processor, editor);
    // Set while no window is open, so that the new one finds the locks at its start. The order is
    // not the widgets' own on purpose of the comparison further down: OscWave stands first here
    // and last there.
    processor->lockedParameters = juce::StringArray ({ "OscWave", "MonoPoly", "Cutoff" });
    editor = openEditor (*processor);
    // The fixture's raw pointer still refers to the window that was closed, so it has to be set
    // again before tick() or any other use, and the reference below is taken only after that.
    window = editor->window.get();
    auto& w = *window;

    EXPECT_FALSE (w.cutoffKnob.locked) << "not before the second is up";
    // Calls the timer's work directly, so the test need not wait out the second.
    w.timerCallback (ZaplingPluginWindow::lockMarksTimerId);
    // The marks are applied once; a timer left running would apply the saved locks again over
    // later choices.
    EXPECT_FALSE (w.isTimerRunning (ZaplingPluginWindow::lockMarksTimerId));
    EXPECT_TRUE (w.cutoffKnob.locked && w.cutoffKnob.randomLocked);
    EXPECT_TRUE (w.cutoffKnob.lockIcon.isVisible());
    EXPECT_TRUE (w.monoPolyButton.locked);
    EXPECT_TRUE (w.monoPolyButton.lockIcon.isVisible());
    EXPECT_TRUE (w.oscWaveBox.locked && w.oscWaveBox.randomLocked);
    EXPECT_FALSE (w.resonanceKnob.locked);

    // Locking one more through its menu rebuilds the list: knobs, then buttons, then boxes.
    w.resonanceKnob.handleMenuResult (orbel::LockLearnMenus::buttonAndKnobIds.lock);
    deliverMessages();
    // Follows the widgets and not the time of locking: Resonance was locked last but stands
    // second, after Cutoff, because knobs come before buttons and boxes.
    EXPECT_EQ (processor->lockText, "Cutoff|Resonance|MonoPoly|OscWave");

    // The host state keeps the list, and another instance reads it back in this order.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    // This one has no window, so the list has to be restored by the processor alone.
    auto other = makeProcessor();
    other->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (other->lockText, "Cutoff|Resonance|MonoPoly|OscWave");
    EXPECT_EQ (other->lockedParameters, juce::StringArray ({ "Cutoff", "Resonance", "MonoPoly", "OscWave" }));
}

TEST_F (MainPanelTest, TheRandomizerLeavesLockedControlsAndBypassAlone)
{
    auto& w = *window;
    // A fixed seed makes the draws the same in each run, so the checks on what moved do not depend
    // on chance.
    w.random.setSeed (1234);

    // Values stand in the order of getParameters(), and the loops below index them by enumerator,
    // so the two orders have to agree.
    auto snapshot = [this]
    {
        std::vector<float> values;
        for (auto* p : processor->getParameters())
            values.push_back (p->getValue());
        return values;
    };
    auto randomize = [&]
    {
        w.randomizeParameters();
        // Knobs reach their parameters through asynchronous notifications.
        zapling::test::pumpFor (50);
    };

    // Everything locked: nothing changes.
    w.cutoffKnob.handleMenuResult (orbel::LockLearnMenus::buttonAndKnobIds.lockAll);
    deliverMessages();
    EXPECT_TRUE (w.oscWaveBox.locked && w.oscWaveBox.randomLocked && w.subOscTuneBox.randomLocked);
    // 23 knobs, four switches and four boxes make 31. The knobs of the hidden envelope are
    // included, so Lock All does not depend on what is shown.
    EXPECT_EQ (processor->lockedParameters.size(), 23 + 4 + 4);
    const auto before = snapshot();
    randomize();
    // Compares the whole list, which also covers parameters that no lock names, such as Bypass.
    EXPECT_EQ (snapshot(), before);

    // Everything unlocked: knobs, switches and boxes move over a few draws; Bypass never does.
    w.cutoffKnob.handleMenuResult (orbel::LockLearnMenus::buttonAndKnobIds.unlockAll);
    deliverMessages();
    EXPECT_TRUE (processor->lockedParameters.isEmpty());
    EXPECT_EQ (processor->lockText, "");
    // Takes in each kind of control: two knobs, two switches and four boxes, as each kind reaches
    // its parameter by its own path.
    const int watched[] = { Parameter::Cutoff, Parameter::Attack, Parameter::MonoPoly, Parameter::FilterMode,
                            Parameter::OscWave, Parameter::LFOWave, Parameter::LFODest, Parameter::SubOscTune };
    std::set<int> moved;

    // A single draw can land on the value already there, easily so for a two-state switch. Changes
    // are therefore collected over eight draws, each compared with the one before.
    for (int draw = 0; draw < 8; ++draw)
    {
        const auto old = snapshot();
        randomize();
        const auto now = snapshot();
        for (const int index : watched)
            if (now[(size_t) index] != old[(size_t) index])
                moved.insert (index);
        EXPECT_FLOAT_EQ (now[Parameter::Bypass], 0.0f) << "never bypassed at random";
        // Draws are hundredths below 1; only a knob with coarse steps may snap up to its end.
        for (auto* knob : w.knobList)
        {
            // A knob rounds to its interval: a draw of 0.99 on a knob with steps of 0.05 becomes
            // 1.0, so such knobs are left out of this check. An interval of 0 means no steps and
            // stays in.
            if (knob->getInterval() < 0.01)
            {
                EXPECT_LT (knob->getValue(), 1.0) << knob->getName();
            }
        }
    }

    // The set keeps each index once, so its size equals the table's only when every watched
    // parameter moved at least once.
    EXPECT_EQ (moved.size(), std::size (watched));

    // The top bar's Randomizer button draws the same way.
    const auto beforeClick = snapshot();
    // triggerClick() posts the click instead of running it, so the change is waited for.
    w.randomizerButton.triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return snapshot() != beforeClick; }, 3000));

    // A locked oscillator wave keeps its wave.
    const auto wave = parameter (Parameter::OscWave).getValue();
    w.oscWaveBox.handleLockMenuResult (orbel::LockLearnMenus::boxIds.lock);
    deliverMessages();
    EXPECT_TRUE (processor->lockedParameters.contains ("OscWave"));
    for (int draw = 0; draw < 4; ++draw)
        randomize();
    // The wave was among the watched parameters that moved while unlocked, so an unchanged value
    // here comes from the lock.
    EXPECT_FLOAT_EQ (parameter (Parameter::OscWave).getValue(), wave);
}

TEST_F (MainPanelTest, LearningFromAKnobMenuBindsTheNextControllerAndRemovingRewritesTheFile)
{
    auto& w = *window;
    auto& map = processor->midiLearnMap;
    const auto& ids = orbel::LockLearnMenus::buttonAndKnobIds;

    w.cutoffKnob.handleMenuResult (ids.learn);
    deliverMessages();
    EXPECT_EQ (map.getArmedParameter(), (int) Parameter::Cutoff);

    // The audio thread's side: CC 74 arrives.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 100), 0);
    // Called directly on the test's thread, so no audio has to run. The armed parameter takes the
    // first controller found here, and the binding then waits for the window to pick it up.
    map.learnAndPlay (midi);
    EXPECT_EQ (map.getControllerFor (Parameter::Cutoff), 74);

    tick();
    EXPECT_EQ (w.cutoffKnob.learnedController, 74);
    // State 2 goes with a bound controller; the restore test below finds 0 once the binding is
    // gone.
    EXPECT_EQ (w.cutoffKnob.midiLearnState, 2);
    EXPECT_TRUE (menuHasItem (w.cutoffKnob.contextMenu, "Remove CC(74)"));
    // The map raises this flag for the window. Had the tick left it up, the same change would be
    // handled again each time.
    EXPECT_FALSE (map.changed.load()) << "taken by the tick";

    // Remove: both directions unbound and the file written without it.
    const int writes = map.getNumFileWrites();
    // Removal starts at the widget and reaches the map by message, so the checks on the map come
    // only after the pump.
    w.cutoffKnob.handleMenuResult (ids.removeLearned);
    deliverMessages();
    EXPECT_EQ (map.getControllerFor (Parameter::Cutoff), MidiLearnMap::kNone);
    // The map is looked up from both ends; a binding removed in one direction only would leave CC
    // 74 still moving the parameter, or the knob still marked.
    EXPECT_EQ (map.getParameterFor (74), MidiLearnMap::kNone);
    EXPECT_GT (map.getNumFileWrites(), writes);
    const auto file = map.getMidiLearnFile();
    ASSERT_TRUE (file.existsAsFile());
    // Searches for the number in quotes, so the digits 74 inside some other number do not count as
    // a binding.
    EXPECT_FALSE (file.loadFileAsString().contains ("\"74\""));
    EXPECT_EQ (w.cutoffKnob.learnedController, -1);
    EXPECT_FALSE (w.cutoffKnob.learnRemoved);

    // Stop learning disarms.
    w.resonanceKnob.handleMenuResult (ids.learn);
    deliverMessages();
    EXPECT_EQ (map.getArmedParameter(), (int) Parameter::Resonance);
    w.resonanceKnob.handleMenuResult (ids.stopLearning);
    deliverMessages();
    EXPECT_EQ (map.getArmedParameter(), MidiLearnMap::kNone);
}

TEST_F (MainPanelTest, ARestoredStateWithoutBindingsClearsEveryMarkAtTheNextTick)
{
    auto& w = *window;
    auto& map = processor->midiLearnMap;

    // A processor that has learned nothing supplies the state. It is gone at the end of the next
    // statement, and only its bytes are kept.
    juce::MemoryBlock unbound;
    makeProcessor()->getStateInformation (unbound);

    map.setBinding (Parameter::Cutoff, 74);
    map.setBinding (Parameter::MonoPoly, 20);
    // Shows the marks first; without this tick the checks after the restore would pass on marks
    // that had not been there at all.
    tick();
    EXPECT_EQ (w.cutoffKnob.learnedController, 74);
    EXPECT_EQ (w.monoPolyButton.learnedController, 20);

    processor->setStateInformation (unbound.getData(), (int) unbound.getSize());
    tick();
    for (auto* knob : w.knobList)
        EXPECT_EQ (knob->learnedController, -1) << knob->getName();
    for (auto* button : w.parameterButtonList)
        EXPECT_EQ (button->learnedController, -1);
    EXPECT_EQ (w.monoPolyButton.midiLearnState, 0);
}

TEST_F (MainPanelTest, ThePowerSwitchOpensTheStepperPanelAndTheCoverOrTheCloseMessageCloseIt)
{
    auto& w = *window;
    // Goes through the power switch with a synchronous notification, so the panel and the cover
    // are already visible when the call returns.
    auto open = [&]
    {
        w.stepperToggle.setToggleState (true, juce::sendNotificationSync);
        EXPECT_TRUE (w.stepperPanel.isVisible());
        EXPECT_TRUE (w.backgroundCover.isVisible());
    };

    processor->pitchSteps[3] = 7;
    open();
    EXPECT_DOUBLE_EQ (w.stepperPanel.pitchSliders[3].getValue(), 7.0);

    // While open, the processor does not overwrite what the user edits.
    processor->pitchSteps[3] = 2;
    // The processor holds 2 now and the panel 7. The tick has to skip the open panel, or an edit
    // in progress would be lost.
    tick();
    EXPECT_DOUBLE_EQ (w.stepperPanel.pitchSliders[3].getValue(), 7.0);

    // A click on the cover closes it and sets the switch off.
    w.backgroundCover.triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return ! w.stepperPanel.isVisible(); }, 5000));
    EXPECT_FALSE (w.backgroundCover.isVisible());
    EXPECT_FALSE (w.stepperToggle.getToggleState());

    // So does the panel's close message, through the switch; a second one changes nothing.
    open();
    // Passed in directly as the message text, so no message loop is needed and the checks can
    // follow at once.
    w.actionListenerCallback (StepperGUI::kCloseMessage);
    EXPECT_FALSE (w.stepperPanel.isVisible());
    EXPECT_FALSE (w.backgroundCover.isVisible());
    EXPECT_FALSE (w.stepperToggle.getToggleState());
    w.actionListenerCallback (StepperGUI::kCloseMessage);
    EXPECT_FALSE (w.stepperPanel.isVisible());
}

TEST_F (MainPanelTest, ChoicesInTheOscillatorBoxAndEditsOfTheStepperPanelReachTheProcessor)
{
    auto& w = *window;
    // Sets the tour as not done, so the check for the hint does not depend on what a new processor
    // starts with.
    processor->helpTourDone = false;

    // Custom 3: the parameter, the EDITOR button and the hint at once.
    zapling::test::chooseItem (w.oscWaveBox, 20);
    deliverMessages();
    EXPECT_FLOAT_EQ (parameter (Parameter::OscWave).getValue(), 0.56f);
    EXPECT_TRUE (w.editorButton.isVisible());
    EXPECT_FALSE (w.waveformCaption->isVisible());
    // The hint fades in, so visibility alone is not enough; the wait also asks for it to be nearly
    // opaque.
    EXPECT_TRUE (pumpUntil ([&] { return w.helpBubble.isVisible() && w.helpBubble.getAlpha() > 0.9f; }, 3000));

    // Saw: all three back.
    zapling::test::chooseItem (w.oscWaveBox, 4);
    deliverMessages();
    EXPECT_FLOAT_EQ (parameter (Parameter::OscWave).getValue(), 0.10f);
    EXPECT_FALSE (w.editorButton.isVisible());
    EXPECT_TRUE (w.waveformCaption->isVisible());
    // Accepts either end of the fade, fully transparent or hidden.
    EXPECT_TRUE (pumpUntil ([&] { return w.helpBubble.getAlpha() == 0.0f || ! w.helpBubble.isVisible(); }, 3000));

    // A panel edit goes over whole: steps as the panel shows them, switches and the rate.
    w.stepperToggle.setToggleState (true, juce::sendNotificationSync);
    // The three widgets are changed silently, so nothing goes out until the single change message
    // below, and the processor has to receive them together.
    w.stepperPanel.pitchSliders[2].setValue (12.0, juce::dontSendNotification);
    w.stepperPanel.waveSliders[5].setValue (14.0, juce::dontSendNotification);
    w.stepperPanel.pitchSwitch.setToggleState (true, juce::dontSendNotification);
    // This message is posted and not delivered at once, hence the pump on the next line.
    w.stepperPanel.sendChangeMessage();
    deliverMessages();
    EXPECT_EQ (processor->pitchSteps[2], 12);
    EXPECT_EQ (processor->waveformSteps[5], 14);
    EXPECT_TRUE (processor->laneSwitches[ZaplingAudioProcessor::pitchLane].load());
}

TEST_F (MainPanelTest, ALoadedPresetMovesKnobsAndTheOpenStepperPanelButNotAHeldKnob)
{
    auto& w = *window;
    parameter (Parameter::Cutoff).setValueNotifyingHost (0.3f);
    parameter (Parameter::Resonance).setValueNotifyingHost (0.6f);
    // Starts from the panel's present sequence and changes one step, so the edit applied to the
    // processor leaves the other steps as they are.
    auto sequence = w.stepperPanel.getEdit();
    sequence.steps[ZaplingAudioProcessor::pitchLane][1] = 5;
    processor->applySequencerEdit (sequence);
    const auto file = orbel::GlobalSettings ("Zapling", "Vantrel").getPresetsFolder().getChildFile ("Held.vlp");
    // An empty text stands for success; anything else ends the test, since the load below needs
    // the file.
    ASSERT_EQ (processor->savePresetFile (file.getFullPathName()), juce::String());

    // Moves everything away from what the file holds, Cutoff from 0.3 to 0.9 and Resonance from
    // 0.6 to 0.1, so that only the load can bring the saved values back.
    parameter (Parameter::Cutoff).setValueNotifyingHost (0.9f);
    parameter (Parameter::Resonance).setValueNotifyingHost (0.1f);
    sequence.steps[ZaplingAudioProcessor::pitchLane][1] = 0;
    processor->applySequencerEdit (sequence);
    // Brings the 0.9 into the Cutoff knob before the mouse takes hold of it; a held knob no longer
    // follows the processor.
    tick();
    w.stepperToggle.setToggleState (true, juce::sendNotificationSync);

    // The Cutoff knob is held while the preset comes in.
    const auto centre = w.cutoffKnob.getLocalBounds().getCentre().toFloat();
    w.cutoffKnob.mouseDown (mouseEventOn (w.cutoffKnob, centre, leftButton));
    w.presetBrowser.setPreset (file.getFullPathName(), false, true);
    ASSERT_EQ (w.presetBrowser.getCurrentPresetPath(), file.getFullPathName());
    w.loadPresetFromBrowser();

    EXPECT_NEAR (w.cutoffKnob.getValue(), 0.9, 1.0e-6) << "held by the mouse";
    // No tick is run between the load and these checks, so the load itself has to move the
    // widgets.
    EXPECT_NEAR (w.resonanceKnob.getValue(), 0.6, 1.0e-6);
    EXPECT_DOUBLE_EQ (w.stepperPanel.pitchSliders[1].getValue(), 5.0) << "even while the panel is open";
    // Ends the gesture that the press began before the fixture closes the window.
    w.cutoffKnob.mouseUp (mouseEventOn (w.cutoffKnob, centre, {}, centre));
}
} // namespace

TEST_F (MainPanelTest, OnlyTheUsersEditsOutsideTheParametersTellTheHostThatTheStateChanged)
{
    // What the host (or the standalone program's session save) hears of edits that are no
    // parameter: it marks the project as changed, the program saves.
    struct StateChanges : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // Counts only notices that carry this flag, so a notice about latency or parameter
            // names does not look like an edit.
            count += details.nonParameterStateChanged ? 1 : 0;
        }
        int count = 0;
    } changes;
    processor->addListener (&changes);
    auto& w = *window;

    // Neither the synchronisation nor states loaded by the host, over and over, say so.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    for (int i = 0; i < 5; ++i)
    {
        processor->setStateInformation (state.getData(), (int) state.getSize());
        tick();
    }
    // Opening the panel only shows the sequence, so it must not mark the host's project as changed
    // either.
    w.setStepperPanelOpen (true);
    tick();
    EXPECT_EQ (changes.count, 0);

    // Each edit of the user's does, once, at once.
    const std::pair<const char*, std::function<void()>> edits[] = {
        { "a step of the sequencer", [&] {
              // Set silently, so the one notice has to come from the change message on the next
              // line, which is synchronous and done before the count is read.
              w.stepperPanel.pitchSliders[2].setValue (7.0, juce::dontSendNotification);
              w.stepperPanel.sendSynchronousChangeMessage();
          } },
        { "the envelope switch", [&] { w.handleNonParameterButton (&w.envelopeTargetSwitch); } },
        { "a lock", [&] { w.actionListenerCallback (orbel::LockLearnMenus::lockParameterAll); } },
        { "a sound setting", [&] {
              // Rebuilds the menu and runs the item's action straight from it, as no menu has to
              // appear on screen for this. Items without an action are skipped, since calling an
              // empty function would throw.
              w.initMorePopupMenu();
              for (juce::PopupMenu::MenuItemIterator it (w.optionsMenu, true); it.next();)
                  if (it.getItem().text == "Hard" && it.getItem().action != nullptr)
                      it.getItem().action();
          } },
    };

    int expected = 0;
    for (const auto& [what, edit] : edits)
    {
        SCOPED_TRACE (what);
        edit();
        // Raises the target by one per edit, so a missing notice and a doubled one both fail at
        // the edit that caused them.
        EXPECT_EQ (changes.count, ++expected);
    }

    processor->removeListener (&changes);
}
