#pragma once

#include "core/ZaplingAudioProcessor.h"
#include "editor/NumSlider.h"
#include "editor/TextButtonW.h"
#include "kit/OrbelButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The overlay panel of the step sequencer: seven lanes of eight steps (pitch, volume, cutoff,
    resonance, wave, sample rate, glide), each lane with an on/off switch and a randomize button,
    a row of eight lamps showing the step that sounds, and a button with the menu of the eleven
    step rates.

    The panel holds only what the user set. It reports every change with a change message; its
    owner (the plug-in window) converts the values and writes them into the processor and every
    voice, and writes back slider values, switch states, the rate and the lamps. A click on the
    panel near its edge sends the action message "closestepper". Message thread only. */
class StepperGUI : public juce::Component,
                   public juce::ChangeBroadcaster,
                   public juce::ActionBroadcaster,
                   public juce::Slider::Listener,
                   public juce::Button::Listener
{
public:
    using Lane = ZaplingAudioProcessor::Lane;
    static constexpr int kSteps = ZaplingAudioProcessor::kNumSteps;
    static constexpr int kLanes = ZaplingAudioProcessor::kNumLanes;

    /** Size the window gives the panel; the background picture fills the top kBackgroundHeight. */
    static constexpr int kWidth = 473;
    static constexpr int kHeight = 325;
    static constexpr int kBackgroundHeight = 305;
    /** A click on the panel this close to an edge (or closer) closes it, in pixels. */
    static constexpr int kCloseMargin = 34;
    /** The message that asks the owner to close the panel. */
    static constexpr const char* kCloseMessage = "closestepper";
    /** Row height of the rate menu, in pixels. */
    static constexpr int kRateMenuItemHeight = 24;

    /** Layout of one lane (design coordinates of the panel). */
    static constexpr int kFirstStepX = 119;
    static constexpr int kStepSpacing = 36;
    static constexpr int kLampY = 51;
    static constexpr int kFirstRowY = 60;
    static constexpr int kRowSpacing = 32;
    static constexpr int kSliderWidth = 32;
    static constexpr int kSliderHeight = 25;
    static constexpr int kSwitchX = 48;
    static constexpr int kSwitchYOffset = 3;   // below the row's slider top
    static constexpr int kRandomX = 410;

    /** Step rates of the menu's items 1 to 11, in bars. */
    static constexpr std::array<float, 11> kRates { 1.0f, 1.0f / 2, 1.0f / 3, 1.0f / 4, 1.0f / 6, 1.0f / 8,
                                                    1.0f / 12, 1.0f / 16, 1.0f / 24, 1.0f / 32, 1.0f / 48 };
    static constexpr std::array<const char*, 11> kRateNames { "BAR", "1/2", "1/2T", "1/4", "1/4T", "1/8",
                                                              "1/8T", "1/16", "1/16T", "1/32", "1/32T" };

    StepperGUI();
    ~StepperGUI() override;

    /** The menu item (1 to 11) whose rate window holds `rate`, or 0 when none does. */
    static int rateItemFor (float rate) noexcept;

    /** Opens the rate menu against the rate button; the choice goes to rateMenuItemChosen. */
    void showRateMenu();
    /** Item 1 to 11 sets that rate, then the button and menu follow and a change message goes
        out; 0 (menu dismissed) or anything else does nothing. */
    void rateMenuItemChosen (int item);
    /** Shows the name of `rate` on the button and ticks it alone in the menu; a rate outside
        every window leaves both as they were. */
    void updateRateMenu();

    /** The eight sliders, the switch and the randomizer of a lane. */
    std::array<NumSlider, kSteps>& slidersOf (int lane);
    orbel::OrbelButton& switchOf (int lane);
    orbel::OrbelButton& randomizerOf (int lane);

    /** Everything the panel holds, as the processor takes it: every slider cut to a whole number,
        every switch state and the rate. */
    ZaplingAudioProcessor::SequencerEdit getEdit();

    //==============================================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

    //==============================================================================================
    TextButtonW rateButton;
    juce::PopupMenu rateMenu;
    juce::ImageComponent background;
    std::array<NumSlider, kSteps> pitchSliders, volumeSliders, cutoffSliders, resonanceSliders, waveSliders,
        sampleRateSliders, glideSliders;
    std::array<orbel::OrbelButton, kSteps> stepLamps;
    orbel::OrbelButton pitchSwitch, volumeSwitch, cutoffSwitch, resonanceSwitch, waveSwitch, sampleRateSwitch,
        glideSwitch;
    orbel::OrbelButton pitchRandom, volumeRandom, cutoffRandom, resonanceRandom, waveRandom, sampleRateRandom,
        glideRandom;
    juce::Random random;
    /** Step rate in bars. */
    float rate = 1.0f;

private:
    void rebuildRateMenu (int tickedItem);
    void randomizeLane (int lane);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepperGUI)
};
