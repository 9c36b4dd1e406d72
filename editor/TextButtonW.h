#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A text button without a background: its text in white, centred. Message thread only. */
class TextButtonW : public juce::TextButton, public juce::ActionBroadcaster
{
public:
    static constexpr float kFontHeight = 14.0f;

    TextButtonW() = default;
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextButtonW)
};
