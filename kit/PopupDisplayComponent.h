#pragma once

#include "kit/OrbelKnob.h"

namespace orbel
{

/** The knob's bubble with an arrow (value display style 1), placed by the framework next to
    the knob. Its hide timer deletes it; the knob makes a new one when next needed. */
class OrbelKnob::PopupDisplayComponent : public juce::BubbleComponent,
                                         public juce::Timer
{
public:
    /** Room around the text: width = text + horizontalRoom, height = font height x heightFactor. */
    static constexpr int horizontalRoom = 18;
    static constexpr float heightFactor = 1.6f;

    explicit PopupDisplayComponent (OrbelKnob& owner);
    ~PopupDisplayComponent() override;

    /** Shows the knob's value text, pointing at the knob. */
    void showValue();

    const juce::String& getText() const noexcept { return text; }

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics&, int width, int height) override;
    void timerCallback() override;

private:
    OrbelKnob& knob;
    juce::Font font;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupDisplayComponent)
};

} // namespace orbel
