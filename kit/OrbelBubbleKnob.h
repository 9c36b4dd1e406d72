#pragma once

#include "kit/OrbelKnob.h"

namespace orbel
{

/** The knob's fading value bubble (value display style 2): a rounded box under the knob with
    the value text. It fades in when shown, goes after its hide timer, and never takes a click.
    Owned by its knob; lives in the knob's owner window. */
class OrbelKnob::OrbelBubbleKnob : public juce::Component,
                                   public juce::Timer
{
public:
    /** Fade-in and fade-out time, in milliseconds. */
    static constexpr int fadeMs = 300;
    /** Gap between the knob's bottom and the bubble, in pixels. */
    static constexpr int gapBelowKnob = 5;
    /** Room around the text: width = text + horizontalRoom + 1, height = font height x
        heightFactor + 3. */
    static constexpr int horizontalRoom = 20;
    static constexpr float heightFactor = 1.6f;
    static constexpr float cornerSize = 9.0f;

    explicit OrbelBubbleKnob (OrbelKnob& owner);
    ~OrbelBubbleKnob() override;

    /** Ends any fade at once in its final state, takes the knob's value text and places
        itself centred under the knob (in the knob's parent's coordinates). */
    void update();
    /** Fades in when not up yet; stops a pending hide. */
    void show();
    /** Fades out and hides (at once when not on screen). */
    void fadeOut();

    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics&) override;
    void timerCallback() override;

private:
    juce::ComponentAnimator animator;
    OrbelKnob& knob;
    juce::Font font;
    juce::String text;
    float targetAlpha;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbelBubbleKnob)
};

} // namespace orbel
