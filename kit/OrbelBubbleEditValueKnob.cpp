#include "kit/OrbelBubbleEditValueKnob.h"

#include "kit/BubbleFade.h"

#include "core/OrbelParameterBase.h"

namespace orbel
{

namespace
{
// Colour of the typed text.
const juce::Colour kTextColour { 0xff202020 };
// Corner of the rounded box, in pixels (as the value bubble).
constexpr float kCornerSize = 9.0f;
// The text field sits this far above the box's top, in pixels.
constexpr int kEditorRaise = 2;
} // namespace

OrbelKnob::OrbelBubbleEditValueKnob::OrbelBubbleEditValueKnob (OrbelKnob& owner)
    : knob (owner),
      targetAlpha (owner.bubbleAlpha)
{
    setAlwaysOnTop (true);
    setLookAndFeel (&knob.getLookAndFeel());
    setAlpha (0.0f);
    setVisible (false);
    setWantsKeyboardFocus (true);

    addAndMakeVisible (editor);
    editor.setJustification (juce::Justification::centred);
    editor.setText ("0", false);
    editor.addListener (this);
    editor.setWantsKeyboardFocus (true);
    editor.setFont (juce::Font (fontHeight, juce::Font::plain));
    editor.setColour (juce::TextEditor::textColourId, kTextColour);

    // The entry needs its window whatever the knob's bubble setting says.
    if (auto* window = knob.ownerWindow.getComponent())
        window->addChildComponent (this);
}

OrbelKnob::OrbelBubbleEditValueKnob::~OrbelBubbleEditValueKnob()
{
    animator.cancelAllAnimations (false);
    editor.removeListener (this);
    setLookAndFeel (nullptr);
}

void OrbelKnob::OrbelBubbleEditValueKnob::open()
{
    stopTimer();

    if (auto* parameter = knob.parameter)
        editor.setText (parameter->getText (parameter->getValue(), textLength), false);

    const auto width = juce::jmax (knob.getWidth(), minimumWidth);
    setBounds (knob.getX() - (width - knob.getWidth()) / 2, knob.getBottom() + gapBelowKnob, width, height);
    editor.setBounds (0, -kEditorRaise, width, height);
    repaint();

    BubbleFade::fadeIn (*this, animator, targetAlpha, fadeMs);

    editor.selectAll();
    editor.grabKeyboardFocus();
}

void OrbelKnob::OrbelBubbleEditValueKnob::fadeOut()
{
    stopTimer();

    BubbleFade::fadeOut (*this, animator, fadeMs);
}

void OrbelKnob::OrbelBubbleEditValueKnob::timerCallback()
{
    fadeOut();
}

void OrbelKnob::OrbelBubbleEditValueKnob::textEditorTextChanged (juce::TextEditor&)
{
}

void OrbelKnob::OrbelBubbleEditValueKnob::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // One change inside a gesture of its own, as a drag's changes are: a host recording touch or
    // latch automation records only what comes inside one. The knob follows at the owner's next
    // synchronisation. A text that is no value changes nothing and the entry shows the value again.
    if (auto* parameter = knob.parameter)
    {
        if (const auto value = VantrelOrbel::OrbelParameterBase::valueOfTypedText (*parameter, editor.getText()))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (*value);
            parameter->endChangeGesture();
        }

        editor.setText (parameter->getText (parameter->getValue(), textLength), false);
    }

    editor.grabKeyboardFocus();
    editor.selectAll();
}

void OrbelKnob::OrbelBubbleEditValueKnob::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    startTimer (escapeHideMs);
}

void OrbelKnob::OrbelBubbleEditValueKnob::textEditorFocusLost (juce::TextEditor&)
{
    startTimer (focusLostHideMs);
}

void OrbelKnob::OrbelBubbleEditValueKnob::paint (juce::Graphics& g)
{
    const auto box = juce::Rectangle<float> (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f);

    g.setColour (knob.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle (box, kCornerSize);
    g.setColour (knob.findColour (juce::BubbleComponent::outlineColourId));
    g.drawRoundedRectangle (box, kCornerSize, 1.0f);
}

} // namespace orbel
