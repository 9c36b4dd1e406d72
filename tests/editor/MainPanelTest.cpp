#include "EditorTestSupport.h"

#include "core/OrbelParameter.h"
#include "kit/LockLearnMenus.h"

#include <vector>

namespace
{
using zapling::test::EditorFixture;
using zapling::test::pumpUntil;
using Parameter = ZaplingAudioProcessor::OrbelParameter;
using Rect = juce::Rectangle<int>;

/** Windows that find the skin's pictures ready. */
struct MainPanelTest : EditorFixture
{
    static void SetUpTestSuite()
    {
        store = SharedData::acquire();
        store->loadSkinImages();
    }

    static void TearDownTestSuite() { store.reset(); }

    void SetUp() override
    {
        processor = makeProcessor();
        editor = openEditor (*processor);
        ASSERT_NE (editor, nullptr);
        window = editor->window.get();
    }

    void TearDown() override
    {
        if (editor != nullptr)
            closeEditor (*processor, editor);
    }

    juce::AudioProcessorParameter& parameter (int index) { return *processor->parameters[(size_t) index]; }
    void tick() { window->timerCallback (ZaplingPluginWindow::syncTimerId); }

    static std::shared_ptr<SharedData> store;
    std::unique_ptr<ZaplingAudioProcessor> processor;
    std::unique_ptr<ZaplingProcessorEditor> editor;
    ZaplingPluginWindow* window = nullptr;
};

std::shared_ptr<SharedData> MainPanelTest::store;

/** What the host hears: gestures and values of every parameter, in order. */
struct HostRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ({ 'v', index, value });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'b', index, 0.0f });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'e', index, 0.0f });
    }

    /** The kinds of event for one parameter, as a string ("bvve"). */
    std::string kindsFor (int index) const
    {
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
    std::vector<Event> events;
};

juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers,
                               int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, modifiers, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                             &component, now, position, now, clicks, false);
}

//==============================================================================
TEST_F (MainPanelTest, EveryControlSitsAtItsDesignPlaceBoundToItsParameter)
{
    auto& w = *window;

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

    ASSERT_EQ (w.knobList.size(), (int) std::size (knobs));

    for (size_t i = 0; i < std::size (knobs); ++i)
    {
        const auto& c = knobs[i];
        SCOPED_TRACE (c.knob->getName());
        EXPECT_EQ (w.knobList[(int) i], c.knob) << "bound in layout order";
        EXPECT_EQ (c.knob->getParentComponent(), &w);
        EXPECT_EQ (c.knob->getBounds(), c.bounds);
        EXPECT_EQ (c.knob->parameter, &parameter (c.parameter));
        EXPECT_EQ (c.knob->popupStyle, 2);
        EXPECT_TRUE (c.knob->midiLearnable);
        EXPECT_TRUE (c.knob->lockable);
        // Its lock mark sits in the window at its top-left corner, above it.
        EXPECT_EQ (c.knob->lockIcon.getParentComponent(), &w);
        EXPECT_EQ (c.knob->lockIcon.getBounds(), Rect (c.bounds.getX() + 2, c.bounds.getY() + 2, 13, 13));
        EXPECT_TRUE (c.knob->lockIcon.isAlwaysOnTop());
    }

    struct ControlCase
    {
        const char* name;
        juce::Component* control;
        Rect bounds;
    };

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
    w.waveformMonitor.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    // The parameter switches after the top bar's, in layout order.
    const orbel::OrbelButton* switches[] = { &w.lfoSyncButton, &w.monoPolyButton, &w.filterModeButton, &w.delaySyncButton };
    const int switchParameters[] = { Parameter::LFOSync, Parameter::MonoPoly, Parameter::FilterMode, Parameter::DelaySync };

    for (size_t i = 0; i < std::size (switches); ++i)
    {
        EXPECT_TRUE (w.parameterButtonList.contains (const_cast<orbel::OrbelButton*> (switches[i])));
        EXPECT_EQ (switches[i]->parameter, &parameter (switchParameters[i]));
        EXPECT_EQ (switches[i]->lockIcon.getBounds().getPosition(), switches[i]->getPosition() + juce::Point<int> (2, 2));
    }

    EXPECT_EQ (w.envelopeTargetSwitch.parameter, nullptr);
}

TEST_F (MainPanelTest, EveryCaptionSitsAtItsDesignPlaceInItsStyle)
{
    auto& w = *window;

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
    ASSERT_EQ (w.envelopeTargetCaption, w.smallCaptions[0]);
    EXPECT_EQ (w.envelopeTargetCaption->getBounds(), Rect (398, 62, 50, 22));
    EXPECT_EQ (w.envelopeTargetCaption->getText(), "VOLUME");
    EXPECT_FLOAT_EQ (w.envelopeTargetCaption->getFont().getHeight(), 11.5f);
    bool clicks = false, childClicks = true;
    w.envelopeTargetCaption->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_TRUE (clicks);
    EXPECT_FALSE (childClicks);
    EXPECT_EQ (w.waveformCaption, w.knobCaptions[20]);
}

TEST_F (MainPanelTest, TheListBoxesHoldTheirItemsOnceAfterEveryRebuild)
{
    auto& w = *window;
    const float oscValues[] = { 0.02f, 0.04f, 0.06f, 0.08f, 0.10f, 0.12f, 0.14f, 0.16f, 0.18f, 0.20f, 0.34f, 0.26f, 0.28f,
                                0.30f, 0.22f, 0.24f, 0.32f, 0.36f, 0.52f, 0.54f, 0.56f, 0.58f, 0.60f, 0.62f, 0.64f, 0.66f };
    const int childrenBefore = w.getNumChildComponents();

    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE (run);

        ASSERT_EQ (w.oscWaveBox.getNumItems(), 26);
        for (int i = 0; i < 26; ++i)
            EXPECT_FLOAT_EQ (w.oscWaveBox.values[i], oscValues[i]) << i;
        EXPECT_EQ (w.oscWaveBox.texts[10], "String");
        EXPECT_EQ (w.oscWaveBox.texts[14], "Motor");
        EXPECT_TRUE (w.oscWaveBox.imageHidden);
        EXPECT_FALSE (w.oscWaveBox.imageView.isVisible());
        EXPECT_TRUE (w.oscWaveBox.lockable && w.oscWaveBox.randomLockable);

        EXPECT_EQ (w.lfoWaveBox.texts, juce::StringArray ({ "Sine", "Triangle", "Ramp Up", "Ramp Down", "Square", "Sample & Hold" }));
        EXPECT_FLOAT_EQ (w.lfoWaveBox.values[3], 0.99f);
        EXPECT_TRUE (w.lfoWaveBox.images[2] == store->getSkinImage (SharedData::lfo6Slot));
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
    tick();
    expectShown (true);

    // A click on the caption switches back.
    w.envelopeTargetCaption->mouseDown (mouseEventOn (*w.envelopeTargetCaption, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
    // (the switch's click arrives through the message loop)
    EXPECT_TRUE (pumpUntil ([this] { return ! processor->envelopeTarget; }, 5000));
    expectShown (false);
}
} // namespace
