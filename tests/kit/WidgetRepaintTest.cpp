#include "tests/kit/WidgetTestSupport.h"

#include "kit/ImageBox.h"
#include "kit/OrbelBox.h"
#include "kit/OrbelButton.h"
#include "kit/OrbelKnob.h"
#include "kit/ValueBox.h"

// Widgets draw only when their value or state changed: a window on a real (virtual) X display
// holds knobs, switches and list boxes, the window's 55 ms synchronisation runs over them for a
// second with nothing changed, and the paints are counted. The suite's name ends in "Gui": it
// runs under xvfb-run and skips itself without a display.

using namespace zapling::test;

namespace
{
/** A top-level window that counts its paints; its children are not opaque, so any child's
    repaint paints it too. */
struct CountingWindow : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colour (0xff2c2c2d));
    }

    int paints = 0;
};

class WidgetRepaintGui : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no X display (DISPLAY is unset)";

        keepGoingAfterXErrors();
    }

    /** What the window's synchronisation does with each widget (values unchanged or not). */
    void synchronise()
    {
        for (auto& knob : knobs)
        {
            const auto value = (double) knob->parameter->getValue();

            if (! knob->mouseHeld && knob->getValue() != value)
            {
                knob->setValue (value, juce::dontSendNotification);
                knob->valueLabel.setText (knob->getTextFromValue (knob->getValue()), juce::dontSendNotification);
            }
        }

        for (auto& button : buttons)
            button->updateFromParameter();

        destination.setSelectedIndex (processor->lfoDestination, false, false);
        lfoWave.setSelectedIndex (processor->lfoWaveIndex, false, false);
        combo.updateFromParameter (false);
    }

    std::vector<std::unique_ptr<orbel::OrbelKnob>> knobs;
    std::vector<std::unique_ptr<orbel::OrbelButton>> buttons;
    orbel::ValueBox destination;
    orbel::ImageBox lfoWave;
    orbel::OrbelBox combo;
};

TEST_F (WidgetRepaintGui, ASynchronisationThatChangesNothingPaintsNothing)
{
    CountingWindow window;
    window.setLookAndFeel (processor->lookAndFeel.get());
    window.setBounds (100, 100, 750, 452);

    const struct
    {
        int parameter;
        const char* strip;
    } knobTable[] = { { Parameter::LFORate, "knob_green.png" }, { Parameter::Attack, "knob_blue.png" },
                      { Parameter::OscTune, "knob_grey_bi.png" }, { Parameter::Cutoff, "knob_yellow.png" },
                      { Parameter::DelayTime, "knob_red.png" }, { Parameter::PitchDecay, "knob_blue_small.png" } };

    int x = 10;

    for (const auto& k : knobTable)
    {
        auto knob = std::make_unique<orbel::OrbelKnob> (juce::String());
        window.addAndMakeVisible (*knob);
        knob->popupStyle = 2;
        knob->ownerWindow = &window;
        knob->valueLabel.setVisible (false);
        knob->setUp (&parameter (k.parameter), knobStrip (k.strip), 129, x, 20,
                     juce::Slider::RotaryHorizontalVerticalDrag);
        knob->imageScaleDivisor = 2;
        knob->midiLearnable = true;
        knob->setKnobBounds (x, 20, 0, 0, 0);
        knobs.push_back (std::move (knob));
        x += 90;
    }

    for (int p : { Parameter::MonoPoly, Parameter::LFOSync, Parameter::FilterMode })
    {
        auto button = std::make_unique<orbel::OrbelButton>();
        window.addAndMakeVisible (*button);
        button->setUpParameterButton (&parameter (p), embeddedPicture ("button_off.png"), embeddedPicture ("button_on.png"),
                                      30 * (int) buttons.size() + 10, 150);
        button->useDoubleResolutionImages();
        buttons.push_back (std::move (button));
    }

    window.addAndMakeVisible (destination);
    for (auto* text : { "PITCH", "VOLUME", "CUTOFF", "DOWNSAMPLE" })
        destination.addItem (text, 0.1f);
    destination.setBounds (184, 117 + 100, 87, 22);
    destination.setSelectedIndex (processor->lfoDestination, false, true);

    window.addAndMakeVisible (lfoWave);
    for (auto* file : { "LFO 1.png", "LFO 2.png", "LFO 6.png", "LFO 5.png", "LFO 3.png", "LFO 4.png" })
        lfoWave.addItem (file, embeddedPicture (file), 0.1f);
    lfoWave.setBounds (128, 210, 36, 36);
    lfoWave.setSelectedIndex (processor->lfoWaveIndex, false, true);

    window.addAndMakeVisible (combo);
    combo.setUp (&parameter (Parameter::FilterMode), { "LOWPASS", "HIGHPASS" }, { 300, 210, 110, 22 });

    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    // First paint, then let the display settle.
    ASSERT_TRUE (pumpUntil ([&] { return window.paints > 0; }, 5000));
    pumpMessages (300);

    // A second's worth of the 55 ms synchronisation with nothing changed (counted in ticks, so
    // that a slow machine runs the same ones).
    window.paints = 0;
    constexpr int kTicks = 18;

    for (int tick = 0; tick < kTicks; ++tick)
    {
        synchronise();
        pumpMessages (55);
    }

    pumpMessages (100);
    std::printf ("[ measure  ] %d synchronisation ticks with nothing changed: %d paints\n", kTicks, window.paints);
    EXPECT_EQ (window.paints, 0);

    // The count is live: a changed value repaints.
    parameter (Parameter::Cutoff).setValueNotifyingHost (parameter (Parameter::Cutoff).getValue() > 0.5f ? 0.1f : 0.9f);
    synchronise();
    EXPECT_TRUE (pumpUntil ([&] { return window.paints > 0; }, 2000));

    window.removeFromDesktop();
    window.setLookAndFeel (nullptr);

    for (auto& knob : knobs)
        knob->endDrag();
}

} // namespace
