/*
 * Turns a slider value into the short text a step cell shows, and decides which clicks reach the
 * base slider. The text is worked out afresh from the current value at each paint.
 */
#include "editor/NumSlider.h"

#include "engine/WaveNumbering.h"

#include <cmath>

NumSlider::NumSlider()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

juce::String NumSlider::shortWaveName (int displayWave)
{
    return VantrelOrbel::WaveNumbering::getWaveInfoForDisplay (displayWave).shortName;
}

juce::String NumSlider::getDisplayText() const
{
    const double v = getValue();

    if (showsWaveNames)
        return shortWaveName ((int) v);

    // The shortest decimal form: whole numbers without decimals.
    const auto number = v == std::floor (v) ? juce::String ((juce::int64) v) : juce::String (v);

    // The minus sign is already in the number, so only positives need a prefix: 7 gives "+7", -5
    // stays "-5" and 0 stays "0".
    if (showsSigned)
        return v > 0.0 ? "+" + number : number;
    if (showsSampleRateSuffix)
        return number + "x";
    return number + "%";
}

void NumSlider::mouseDown (const juce::MouseEvent& e)
{
    // Ctrl is tested first, so ctrl together with the right button also resets.
    if (e.mods.isCtrlDown())
        juce::Slider::mouseDoubleClick (e); // back to the reset value
    else if (! e.mods.isRightButtonDown())
        juce::Slider::mouseDown (e);
}

void NumSlider::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (kFontHeight));
    g.drawText (getDisplayText(), getLocalBounds(), juce::Justification::centred, false);
}
