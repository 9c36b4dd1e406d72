#pragma once

#include "kit/OrbelLookAndFeel.h"

/** The product's look-and-feel for the custom-waveform editor: every font in the pixel
    typeface, the editor's tool buttons drawn as vector icons (button texts containing
    "WEB_") and a centre-anchored bar for linear sliders. Message thread only. */
class mLookAndFeel : public orbel::OrbelLookAndFeel
{
public:
    mLookAndFeel() = default;
    ~mLookAndFeel() override = default;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getPopupMenuFont() override;
    int getDefaultMenuBarHeight() override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (mLookAndFeel)
};
