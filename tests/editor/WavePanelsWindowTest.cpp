// The waveform editor, the waveform monitor and the step-sequencer panel inside the real window:
// how they open and close, what their edits do to the processor and every voice, and how they
// follow the sound. No display needed: events are handed to the components directly.

#include "EditorTestSupport.h"

#include "core/OrbelParameter.h"
#include "engine/OscillatorVoice2.h"

#include <set>
#include <vector>

namespace
{
using zapling::test::OpenWindowFixture;
using zapling::test::pumpUntil;
using Parameter = ZaplingAudioProcessor::OrbelParameter;
using Lane = ZaplingAudioProcessor::Lane;

constexpr double kRate = 44100.0;
constexpr int kBlock = 256;

// OscWave values of some waves (the parameter's bands) with their display numbers.
constexpr float kSineValue = 0.12f;
constexpr float kMotorValue = 0.22f;
constexpr float kCustom3Value = 0.56f;
constexpr int kCustom1Display = 18;

juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    static juce::int64 lastTime = juce::Time::currentTimeMillis();
    const juce::Time now (++lastTime);
    return juce::MouseEvent (source, position, modifiers, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                             &component, now, position, now, 1, false);
}

const juce::ModifierKeys kLeft { juce::ModifierKeys::leftButtonModifier };

/** A window that finds the skin's pictures ready, on a processor prepared for blocks. */
struct WavePanelsWindowTest : OpenWindowFixture
{
    void prepareProcessor() override
    {
        processor->prepareToPlay (kRate, kBlock);
        // Without a host transport the first block counts as a stop, which stops every note
        // once: let it pass before any note.
        render (1);
    }

    void set (int index, float value) { processor->parameters[(size_t) index]->setValueNotifyingHost (value); }

    /** Renders whole blocks, with a note-on at the start of the first when given. */
    void render (int blocks, int note = -1)
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0 && note >= 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            buffer.clear();
            processor->processBlock (buffer, midi);
        }
    }

    std::vector<VantrelOrbel::OscillatorVoice2*> voices()
    {
        std::vector<VantrelOrbel::OscillatorVoice2*> all;
        for (int i = 0; i < processor->synth->getNumVoices(); ++i)
            if (auto* v = dynamic_cast<VantrelOrbel::OscillatorVoice2*> (processor->synth->getVoice (i)))
                all.push_back (v);
        return all;
    }

    /** The newest voice that plays a note, as the window searches for it. */
    VantrelOrbel::OscillatorVoice2* soundingVoice()
    {
        auto all = voices();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if ((*it)->getCurrentlyPlayingNote() >= 0)
                return *it;
        return nullptr;
    }

    /** The lamps that are lit. */
    std::vector<int> litLamps()
    {
        std::vector<int> lit;
        for (int i = 0; i < StepperGUI::kSteps; ++i)
            if (window->stepperPanel.stepLamps[(size_t) i].getToggleState())
                lit.push_back (i);
        return lit;
    }

    /** A click on a button, as the framework delivers it (posted), run through. */
    static void click (juce::Button& button)
    {
        bool clicked = false;
        const auto previous = button.onClick;
        button.onClick = [&] { clicked = true; };
        button.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return clicked; }, 5000));
        button.onClick = previous;
    }

    void clickStepperToggle() { click (window->stepperToggle); }

    bool stepperOpen() const
    {
        return window->stepperPanel.isVisible() && window->backgroundCover.isVisible()
               && window->stepperToggle.getToggleState();
    }

    bool stepperClosed() const
    {
        return ! window->stepperPanel.isVisible() && ! window->backgroundCover.isVisible()
               && ! window->stepperToggle.getToggleState();
    }
};

//==============================================================================
TEST_F (WavePanelsWindowTest, ThePanelsSitAtTheirPlacesHiddenUntilOpened)
{
    auto& w = *window;
    EXPECT_EQ (w.waveformEditor.getBounds(), juce::Rectangle<int> (225, 64, 300, 360));
    EXPECT_EQ (w.stepperPanel.getBounds(), juce::Rectangle<int> (140, 68, 473, 325));
    EXPECT_EQ (w.stepperToggle.getBounds(), juce::Rectangle<int> (202, 12, 35, 20));
    EXPECT_EQ (w.waveformEditor.getParentComponent(), &w);
    EXPECT_FALSE (w.waveformEditor.isVisible());
    EXPECT_TRUE (stepperClosed());
    EXPECT_EQ (&w.waveformEditor.getLookAndFeel(), processor->productLookAndFeel.get());
    EXPECT_EQ (&w.waveformEditor.customSelector.getLookAndFeel(), processor->lookAndFeel.get());
    ASSERT_EQ (w.waveformEditor.pointSliders[7].size(), WaveformEditor::kPointCount) << "the editor is laid out";
    EXPECT_EQ (w.waveformEditor.pointSliders[3][5]->findColour (juce::Slider::backgroundColourId), juce::Colour (0xff5db2bf));

    // A re-tint rebuilds the panels and leaves them closed, the power switch with them.
    clickStepperToggle();
    ASSERT_TRUE (stepperOpen());
    w.initTopBar();
    w.initUI();
    EXPECT_TRUE (stepperClosed());
    EXPECT_EQ (w.waveformEditor.pointSliders[0].size(), WaveformEditor::kPointCount);
}

TEST_F (WavePanelsWindowTest, ThePowerSwitchTheCoverAndTheEdgeOfThePanelAllCloseTheStepperOneWay)
{
    auto& w = *window;
    auto& panel = w.stepperPanel;

    struct Case
    {
        const char* how;
        std::function<void()> close;
    };
    const Case cases[] = {
        { "power switch", [&] { clickStepperToggle(); } },
        { "cover", [&] { click (w.backgroundCover); } },
        { "edge of the panel", [&] {
             panel.mouseDown (mouseEventOn (panel, { 10.0f, 150.0f }, kLeft));
             pumpUntil ([&] { return ! panel.isVisible(); }, 5000);
         } },
    };

    for (const auto& c : cases)
    {
        // Opening hides an open waveform editor.
        w.openWaveformEditor();
        ASSERT_TRUE (w.waveformEditor.isVisible());
        clickStepperToggle();
        ASSERT_TRUE (stepperOpen()) << c.how;
        EXPECT_FALSE (w.waveformEditor.isVisible()) << c.how;
        EXPECT_GT (w.getIndexOfChildComponent (&panel), w.getIndexOfChildComponent (&w.backgroundCover)) << c.how;

        c.close();
        EXPECT_TRUE (stepperClosed()) << c.how;
        EXPECT_FALSE (w.waveformEditor.isVisible()) << c.how;
    }

    // With the panel closed, a late close message changes nothing.
    w.actionListenerCallback (StepperGUI::kCloseMessage);
    EXPECT_TRUE (stepperClosed());
}

TEST_F (WavePanelsWindowTest, AClickWithin34PixelsOfThePanelsEdgeClosesItOneOnItsBackgroundDoesNot)
{
    auto& panel = window->stepperPanel;
    const int w = panel.getWidth(), h = panel.getHeight();

    struct Case
    {
        int x, y;
        bool closes;
    };
    const Case cases[] = {
        // (200, 300) lies in the strip below the picture, which belongs to the panel.
        { 10, 150, true },     { 200, 300, true },    { 34, 150, true },  { 35, 150, false },
        { 200, 34, true },     { 200, 35, false },    { w - 34, 150, true }, { w - 35, 150, false },
        { 200, h - 34, true }, { 200, h - 35, false }, { 200, 150, false },
    };

    for (const auto& c : cases)
    {
        clickStepperToggle();
        ASSERT_TRUE (stepperOpen());

        panel.mouseDown (mouseEventOn (panel, { (float) c.x, (float) c.y }, kLeft));
        // The close request is an action message: it arrives through the message loop.
        pumpUntil ([&] { return ! panel.isVisible(); }, 300);

        EXPECT_EQ (stepperClosed(), c.closes) << c.x << ", " << c.y;

        if (! c.closes)
        {
            EXPECT_TRUE (stepperOpen()) << c.x << ", " << c.y;
            clickStepperToggle();
        }
    }

    // A click on a step slider, whose own handling takes it, never reaches the panel.
    clickStepperToggle();
    auto& slider = panel.pitchSliders[0];
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    slider.mouseDown (mouseEventOn (slider, centre, kLeft));
    slider.mouseUp (mouseEventOn (slider, centre, kLeft));
    pumpUntil ([] { return false; }, 100);
    EXPECT_TRUE (stepperOpen());
}

TEST_F (WavePanelsWindowTest, CtrlClickOnAVolumeStepSetsItBackToAHundredInEveryVoiceAndTheProcessor)
{
    auto& panel = window->stepperPanel;
    clickStepperToggle();

    // A volume of 40 on step 2, through the panel.
    panel.volumeSliders[2].setValue (40.0, juce::sendNotificationSync);
    ASSERT_TRUE (pumpUntil ([&] { return processor->volumeSteps[2] == 40.0f; }, 5000));

    auto& slider = panel.volumeSliders[2];
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    slider.mouseDown (mouseEventOn (slider, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier)));
    slider.mouseUp (mouseEventOn (slider, centre, kLeft));

    EXPECT_EQ (slider.getValue(), 100.0);
    ASSERT_TRUE (pumpUntil ([&] { return processor->volumeSteps[2] == 100.0f; }, 5000));
    for (auto* v : voices())
        ASSERT_FLOAT_EQ (v->volumeSteps[2].load(), 1.0f);
}

TEST_F (WavePanelsWindowTest, OneSixteenthTripletChosenInTheRateMenuSetsTheRateToOneTwentyFourth)
{
    auto& panel = window->stepperPanel;
    clickStepperToggle();

    int item = 0;
    for (juce::PopupMenu::MenuItemIterator it (panel.rateMenu); it.next();)
        if (it.getItem().text == "1/16T")
            item = it.getItem().itemID;
    ASSERT_NE (item, 0);

    panel.rateMenuItemChosen (item);
    ASSERT_TRUE (pumpUntil ([&] { return processor->stepperRateValue.load() == 1.0f / 24.0f; }, 5000));
    EXPECT_EQ (panel.rateButton.getButtonText(), "1/16T");
    EXPECT_FLOAT_EQ (processor->parameters[(size_t) Parameter::StepperRate]->getValue(), 1.0f / 24.0f);

    int ticked = 0;
    for (juce::PopupMenu::MenuItemIterator it (panel.rateMenu); it.next();)
        if (it.getItem().isTicked)
            ticked = it.getItem().itemID;
    EXPECT_EQ (ticked, item);

    // Closed and opened again, the panel shows what the processor holds.
    clickStepperToggle();
    clickStepperToggle();
    EXPECT_EQ (panel.rateButton.getButtonText(), "1/16T");
}

TEST_F (WavePanelsWindowTest, TheLampsFollowTheStepThatSounds)
{
    tick();
    EXPECT_EQ (litLamps(), std::vector<int> { 0 }) << "no voice: step 0";

    // Sixteenths at 120 beats per minute: a step every 5512.5 samples, about 21.5 blocks.
    set (Parameter::StepperRate, 1.0f / 16.0f);
    set (Parameter::Sustain, 1.0f);
    render (1, 60);

    std::set<int> seen;
    for (int b = 0; b < 100; ++b)
    {
        render (1);
        tick();
        auto* voice = soundingVoice();
        ASSERT_NE (voice, nullptr);
        const auto lit = litLamps();
        ASSERT_EQ (lit.size(), 1u);
        EXPECT_EQ (lit.front(), juce::jmax (0, voice->currentStep.load())) << "block " << b;
        seen.insert (lit.front());
    }
    EXPECT_GE (seen.size(), 4u) << "the lamp moved along the steps";
}

TEST_F (WavePanelsWindowTest, TheMonitorFollowsTheWaveThatSoundsWithinTwoTicks)
{
    auto& monitor = window->waveformMonitor;

    struct Case
    {
        const char* name;
        float oscWave;
        int displayed;
    };
    // Motor is engine wave 10 but display wave 14.
    const Case cases[] = { { "Sine", kSineValue, 5 }, { "Motor", kMotorValue, 14 }, { "Custom 3", kCustom3Value, 20 } };

    for (const auto& c : cases)
    {
        set (Parameter::OscWave, c.oscWave);
        tick();
        tick();
        EXPECT_EQ (monitor.waveNumber, c.displayed) << c.name << " selected";
        EXPECT_EQ (monitor.pointCount, NewWaveformMonitor::pointCountFor (c.displayed)) << c.name;
    }

    // A sounding voice decides: it keeps Motor (engine 10, shown as 14) while the box says Sine.
    set (Parameter::OscWave, kMotorValue);
    render (2, 60);
    set (Parameter::OscWave, kSineValue);
    auto* voice = soundingVoice();
    ASSERT_NE (voice, nullptr);
    voice->waveform[0] = 10;
    tick();
    tick();
    EXPECT_EQ (monitor.waveNumber, 14);
}

TEST_F (WavePanelsWindowTest, WhenNoBlocksAreRenderedTheMonitorShowsTheBoxsWaveAndTheFirstLamp)
{
    auto& w = *window;
    constexpr int kMotorDisplay = 14, kSineDisplay = 5;

    // A held note sounds Motor on a later step; then blocks stop coming: Bypass is turned on, or
    // the host deactivates the plug-in. Sine is chosen after that.
    const struct
    {
        const char* name;
        std::function<void()> stopBlocks, restart;
    } cases[] = {
        { "Bypass on",
          [&]
          {
              set (Parameter::Bypass, 1.0f);
              // Whatever the audio thread published last (a block that began before the switch).
              processor->soundingStep = 3;
              processor->soundingWave = 10;
          },
          [&] { set (Parameter::Bypass, 0.0f); } },
        { "deactivated", [&] { processor->releaseResources(); },
          [&]
          {
              processor->prepareToPlay (kRate, kBlock);
              render (1);
          } },
    };

    // Sixteenths at 120 beats per minute: a step every 5512.5 samples, about 21.5 blocks.
    set (Parameter::StepperRate, 1.0f / 16.0f);
    set (Parameter::Sustain, 1.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (Parameter::OscWave, kMotorValue);
        render (1, 60);
        for (int b = 0; b < 200 && processor->soundingStep.load() == 0; ++b)
            render (1);
        tick();
        ASSERT_EQ (w.waveformMonitor.waveNumber, kMotorDisplay);
        ASSERT_NE (litLamps(), std::vector<int> { 0 }) << "the voice has left the first step";

        c.stopBlocks();
        set (Parameter::OscWave, kSineValue);
        tick();
        EXPECT_EQ (w.waveformMonitor.waveNumber, kSineDisplay);
        EXPECT_EQ (litLamps(), std::vector<int> { 0 });

        c.restart();
        processor->reset();
        render (1);
    }
}

TEST_F (WavePanelsWindowTest, TheEditorButtonOpensTheEditorOnTheCustomWaveThatSoundsAndEndsTheHelpTour)
{
    auto& w = *window;
    auto& waves = w.waveformEditor;

    VantrelOrbel::CustomWaveTable table {};
    for (int i = 0; i < 32; ++i)
        table[2][(size_t) i] = (float) (i - 16) / 32.0f;
    processor->setCustomWaves (table);
    ASSERT_FALSE (processor->helpTourDone);

    // Choosing a custom wave in the box fades the hint in beside the EDITOR button.
    zapling::test::chooseItem (w.oscWaveBox, 20);
    ASSERT_TRUE (pumpUntil ([&] { return w.helpBubble.isVisible() && w.helpBubble.getAlpha() == 1.0f; }, 5000));
    EXPECT_EQ (w.helpBubble.getParentComponent(), &w);
    EXPECT_TRUE (w.getLocalBounds().contains (w.helpBubble.getBounds()));
    EXPECT_TRUE (w.helpBubble.text.isNotEmpty());
    EXPECT_EQ (processor->currentWaveNumber.load(), 20);
    tick();
    ASSERT_TRUE (w.editorButton.isVisible()) << "a custom wave is selected";

    w.editorButton.mouseDown (mouseEventOn (w.editorButton, { 5.0f, 5.0f }, kLeft));

    EXPECT_TRUE (waves.isVisible());
    EXPECT_TRUE (w.backgroundCover.isVisible());
    EXPECT_FALSE (w.stepperPanel.isVisible());
    EXPECT_GT (w.getIndexOfChildComponent (&waves), w.getIndexOfChildComponent (&w.backgroundCover));
    EXPECT_EQ (waves.selectedWave, 2);
    EXPECT_EQ (waves.customWaves, table);
    EXPECT_EQ (waves.pointSliders[2][0]->getValue(), -0.5);
    EXPECT_TRUE (waves.pointSliders[2][0]->isVisible());
    EXPECT_FALSE (waves.pointSliders[0][0]->isVisible());

    EXPECT_TRUE (processor->helpTourDone);
    orbel::GlobalSettings settings ("Zapling", "Vantrel");
    EXPECT_EQ (settings.loadProductSettings (false)->getIntAttribute ("HelpTourDone", -1), 1);
    ASSERT_TRUE (pumpUntil ([&] { return ! w.helpBubble.isVisible(); }, 5000)) << "the hint fades out";

    // Once done, a custom wave chosen in the box no longer brings the hint back.
    zapling::test::chooseItem (w.oscWaveBox, 19);
    zapling::test::pumpFor (400);
    EXPECT_EQ (w.helpBubble.getAlpha(), 0.0f);
}

TEST_F (WavePanelsWindowTest, WhileTheEditorIsOpenTheSynchronisationMovesNeitherItNorTheWaveBox)
{
    auto& w = *window;
    auto& waves = w.waveformEditor;

    // Closed: it follows the oscillator (a custom wave selects its points; any other wave keeps
    // the previous selection).
    set (Parameter::OscWave, kCustom3Value);
    tick();
    EXPECT_EQ (waves.oscWaveNumber, 20);
    EXPECT_EQ (waves.selectedWave, 2);
    set (Parameter::OscWave, kSineValue);
    tick();
    EXPECT_EQ (waves.oscWaveNumber, 5);
    EXPECT_EQ (waves.selectedWave, 2);
    EXPECT_EQ (w.oscWaveBox.selectedIndex, 5);

    // Open: the host moves OscWave, the editor and the box stay with the user.
    w.openWaveformEditor();
    set (Parameter::OscWave, kMotorValue);
    tick();
    EXPECT_EQ (waves.oscWaveNumber, 5);
    EXPECT_EQ (w.oscWaveBox.selectedIndex, 5);

    // Closed by the cover, they follow again at the next tick.
    click (w.backgroundCover);
    EXPECT_FALSE (waves.isVisible());
    EXPECT_FALSE (w.backgroundCover.isVisible());
    tick();
    EXPECT_EQ (waves.oscWaveNumber, 14);
    EXPECT_EQ (w.oscWaveBox.selectedIndex, 14);
}

TEST_F (WavePanelsWindowTest, EveryEditorEditGoesWholeToEveryVoiceAndSwitchesTheOscillatorToTheEditedWave)
{
    auto& w = *window;
    auto& waves = w.waveformEditor;
    set (Parameter::OscWave, kSineValue);
    tick();
    w.openWaveformEditor();

    // Choosing CUSTOM 4 in the selector switches the oscillator even though no point changed.
    waves.customSelector.setSelectedIndex (3, true, true);
    ASSERT_TRUE (pumpUntil ([&] { return processor->currentWaveNumber.load() == kCustom1Display + 3; }, 5000));
    EXPECT_EQ (w.oscWaveBox.selectedIndex, kCustom1Display + 3);

    // SQUARE writes the wave; the voices take the whole table at their next block.
    click (waves.squareButton);
    ASSERT_TRUE (pumpUntil ([&] { return processor->getCustomWaves()[3][0] == 0.75f; }, 5000));
    EXPECT_EQ (processor->getCustomWaves(), waves.customWaves);
    render (1);
    for (auto* v : voices())
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ (v->getCustomWaveValue (3, i), i < 16 ? 0.75f : -0.75f);

    // The monitor draws from the same table.
    tick();
    tick();
    EXPECT_EQ (w.waveformMonitor.waveNumber, kCustom1Display + 3);
    EXPECT_EQ (w.waveformMonitor.customWaves, waves.customWaves);
    EXPECT_EQ (w.waveformMonitor.pointCount, 32);

    // COPY touches neither the voices nor the oscillator.
    waves.customSelector.setSelectedIndex (0, true, true);
    ASSERT_TRUE (pumpUntil ([&] { return processor->currentWaveNumber.load() == kCustom1Display; }, 5000));
    set (Parameter::OscWave, kSineValue);
    click (waves.copyButton);
    zapling::test::pumpFor (200);
    EXPECT_EQ (processor->currentWaveNumber.load(), 5);
}

TEST_F (WavePanelsWindowTest, APresetLoadOrAHostStateBringsItsStepsAndCustomWavesIntoThePanels)
{
    auto& w = *window;
    VantrelOrbel::CustomWaveTable drawn {};
    for (int i = 0; i < 32; ++i)
        drawn[4][(size_t) i] = i % 2 == 0 ? 0.5f : -0.25f;

    // A preset with other custom waves, steps and rate, made by another instance.
    auto source = makeProcessor();
    source->setCustomWaves (drawn);
    source->parameters[(size_t) Parameter::OscWave]->setValueNotifyingHost (0.60f); // Custom 5
    ZaplingAudioProcessor::SequencerEdit edit;
    edit.steps[Lane::pitchLane] = { 0, 12, 0, 7, 0, 0, -12, 0 };
    edit.steps[Lane::volumeLane] = { 100, 100, 50, 100, 100, 100, 100, 25 };
    edit.steps[Lane::cutoffLane].fill (100);
    edit.steps[Lane::waveformLane].fill (1);
    edit.steps[Lane::sampleRateLane].fill (1);
    edit.switches = { true, true, false, false, false, false, false };
    edit.rate = 1.0f / 8.0f;
    source->applySequencerEdit (edit);
    const auto preset = orbel::GlobalSettings ("Zapling", "Vantrel").getPresetsFolder().getChildFile ("steps.vlp");
    ASSERT_TRUE (source->savePresetFile (preset.getFullPathName()).isEmpty());

    // Loaded while the stepper panel is open: the panel shows it all the same.
    clickStepperToggle();
    w.presetBrowser.setPreset (preset.getFullPathName(), false, true);
    ASSERT_EQ (w.presetBrowser.getCurrentPresetPath(), preset.getFullPathName());
    w.loadPresetFromBrowser();
    ASSERT_EQ (processor->getCustomWaves(), drawn);

    auto& panel = w.stepperPanel;
    EXPECT_EQ (panel.pitchSliders[1].getValue(), 12.0);
    EXPECT_EQ (panel.pitchSliders[6].getValue(), -12.0);
    EXPECT_EQ (panel.volumeSliders[7].getValue(), 25.0);
    EXPECT_TRUE (panel.pitchSwitch.getToggleState());
    EXPECT_FALSE (panel.cutoffSwitch.getToggleState());
    EXPECT_EQ (panel.rateButton.getButtonText(), "1/8");
    EXPECT_EQ (w.waveformEditor.customWaves, drawn);
    EXPECT_EQ (w.waveformMonitor.customWaves, drawn);
    tick();
    EXPECT_TRUE (w.editorButton.isVisible()) << "the preset plays Custom 5";
    EXPECT_EQ (w.waveformEditor.selectedWave, 4);
    EXPECT_EQ (w.waveformEditor.pointSliders[4][0]->getValue(), 0.5);

    // A host state with yet other waves: the monitor redraws at the next tick.
    VantrelOrbel::CustomWaveTable other {};
    other[4].fill (0.75f);
    source->setCustomWaves (other);
    juce::MemoryBlock chunk;
    source->getStateInformation (chunk);
    processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    tick();
    EXPECT_EQ (w.waveformMonitor.customWaves, other);
    EXPECT_EQ (w.waveformMonitor.waveNumber, 22);
}
} // namespace
