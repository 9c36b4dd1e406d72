#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A connector line of the main panel: a dot at the bottom-left corner, a line up the left edge
    and along the top edge to the right. Sized by its owner. Message thread. */
class Link : public juce::Component
{
public:
    Link();
    ~Link() override;

    void paint (juce::Graphics&) override;

    static constexpr juce::uint32 lineColour = 0xffb6c2cc;
    /** Stroke of the line and diameter of the dot, in pixels. */
    static constexpr float lineThickness = 1.25f;
    static constexpr float dotDiameter = 4.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Link)
};
