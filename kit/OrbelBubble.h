#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbel
{

/** A speech bubble that its owner fades in and a click fades out.

    It lives hidden at alpha 0. The owner sets bounds, text and font, adds it as a child,
    registers its change listeners and calls `fadeIn`; a click on the shown bubble (or the owner's
    `dismiss`) fades it out and sends one change message. Message thread. */
class OrbelBubble : public juce::Component,
                    public juce::ChangeBroadcaster
{
public:
    OrbelBubble();
    ~OrbelBubble() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Shows the bubble and raises it to full opacity over the given time (ms). */
    void fadeIn (int milliseconds);

    /** When shown (visible, even while still fading in): fades out over `fadeOutMs`, ends at
        alpha 0, sends a change message and returns true. Otherwise does nothing. */
    bool dismiss();

    /** True while the bubble is visible: from a fade-in until a dismissal. */
    bool isShown() const noexcept { return isVisible(); }

    juce::Font font;
    juce::String text;

    static constexpr int fadeOutMs = 300;
    static constexpr float cornerSize = 4.0f;

private:
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbelBubble)
};

} // namespace orbel
