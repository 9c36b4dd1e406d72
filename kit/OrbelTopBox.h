#pragma once

#include "kit/FramedPanel.h"

namespace orbel
{

/** A background frame of the top bar (the preset controls and the right-hand buttons sit on two of
    them). The owner sets the public fields and the bounds, then repaints.
    Lets every click through to what lies beneath. Message thread. */
class OrbelTopBox : public juce::Component,
                    public FramedPanel
{
public:
    OrbelTopBox();
    ~OrbelTopBox() override;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbelTopBox)
};

} // namespace orbel
