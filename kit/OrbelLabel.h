#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A label that can be clicked: with a click handler set, it shows the pointing hand and a press
    calls the handler; without one it behaves as a plain label. Message thread. */
class OrbelLabel : public juce::Label
{
public:
    using juce::Label::Label;
    ~OrbelLabel() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** Called on a press; empty by default. Assigned by the owner. */
    std::function<void()> clickHandler;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbelLabel)
};
