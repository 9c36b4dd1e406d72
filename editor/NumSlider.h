#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A step value of the step-sequencer panel, drawn as a bare number (or a short wave name). It is
    dragged like a rotary knob in either direction; ctrl-click, alt-click and double-click set its
    reset value, a right click does nothing. Message thread only. */
class NumSlider : public juce::Slider, public juce::ActionBroadcaster
{
public:
    static constexpr float kFontHeight = 12.0f;

    NumSlider();

    /** What the slider shows for its value: by default the number followed by "%"; with
        `showsSigned` a "+" before positive numbers and no "%"; with `showsWaveNames` the short
        name of that display wave number; with `showsSampleRateSuffix` the number followed by "x". */
    juce::String getDisplayText() const;

    /** The short name of a display wave number ("Tri" to "Cst8"), empty outside 0 to 25. */
    static juce::String shortWaveName (int displayWave);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool showsSigned = false;
    bool showsWaveNames = false;
    bool showsSampleRateSuffix = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumSlider)
};
