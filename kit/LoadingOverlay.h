#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbel
{

/** A pale veil over the whole window with a caption, animated dots and a dashed frame,
    shown while the skin's pictures are being made (decoded or re-tinted).

    The owner shows it and starts its timer with dotPeriodMs; each tick adds a dot, up to
    three, then starts again from none. The owner stops the timer when it hides it.
    Always on top of its siblings. Message thread only. */
class LoadingOverlay : public juce::Component,
                       public juce::Timer
{
public:
    /** Time between two steps of the dots, in milliseconds. */
    static constexpr int dotPeriodMs = 350;
    /** The dots run from none up to this many, then start again. */
    static constexpr int maxDots = 3;

    LoadingOverlay();
    ~LoadingOverlay() override;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    /** The caption shown left of the dots. */
    static juce::String getCaption();

    /** The area the dots are drawn in; a tick repaints only this. */
    juce::Rectangle<int> getDotsArea() const;

    /** The dots shown now: "", ".", ".." or "...". */
    juce::String dots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadingOverlay)
};

} // namespace orbel
