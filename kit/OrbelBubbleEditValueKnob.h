#pragma once

#include "kit/OrbelKnob.h"

namespace orbel
{

/** The knob's value entry: a rounded box under the knob holding a text field. Return sets the
    parameter from the typed text (the parameter converts it), inside a gesture of its own, and
    shows the parameter's text for the new value; Escape and losing the focus let it fade out. Owned by its knob; lives in
    the knob's owner window. */
class OrbelKnob::OrbelBubbleEditValueKnob : public juce::Component,
                                            public juce::Timer,
                                            public juce::TextEditor::Listener
{
public:
    static constexpr int fadeMs = 300;
    static constexpr int gapBelowKnob = 5;
    /** The entry is at least this wide, and this high, in pixels. */
    static constexpr int minimumWidth = 50;
    static constexpr int height = 28;
    /** Hide delays after Escape and after the focus went, in milliseconds. */
    static constexpr int escapeHideMs = 250;
    static constexpr int focusLostHideMs = 500;
    /** The parameter's text is cut to this many characters. */
    static constexpr int textLength = 12;
    static constexpr float fontHeight = 14.0f;

    explicit OrbelBubbleEditValueKnob (OrbelKnob& owner);
    ~OrbelBubbleEditValueKnob() override;

    /** Shows the parameter's text under the knob, fades in, selects the text and takes the
        keyboard focus. */
    void open();
    /** Fades out at once. */
    void fadeOut();

    juce::TextEditor editor;

    void paint (juce::Graphics&) override;
    void timerCallback() override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

private:
    OrbelKnob& knob;
    float targetAlpha;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbelBubbleEditValueKnob)
};

} // namespace orbel
