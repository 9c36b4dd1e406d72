#pragma once

#include "kit/FramedPanel.h"

namespace orbel
{

/** A background box of the main panel. The owner sets the public fields and the bounds, then repaints.
    Lets every click through to what lies beneath. Message thread. */
class RoundedBox : public juce::Component,
                   public FramedPanel
{
public:
    RoundedBox();
    ~RoundedBox() override;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoundedBox)
};

} // namespace orbel
