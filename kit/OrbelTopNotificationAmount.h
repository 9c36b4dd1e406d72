#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbel
{

/** The count badge on the top bar's notifications button: a small red rounded box with a number,
    drawn only while the count is positive. The owner sets `count` and repaints. Lets every click
    through to the button beneath. Message thread. */
class OrbelTopNotificationAmount : public juce::Component
{
public:
    OrbelTopNotificationAmount();
    ~OrbelTopNotificationAmount() override;

    void paint (juce::Graphics&) override;

    /** Corner size of the badge, in pixels. */
    int cornerSize = 1;
    /** Number shown; no badge while it is 0 or less. */
    int count = 0;
    juce::Colour badgeColour { 0xffe74f47 };
    /** White darkened by 0.05. */
    juce::Colour textColour { juce::Colours::white.darker (0.05f) };

    /** Height of the number's font, in pixels. */
    static constexpr float fontHeight = 12.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbelTopNotificationAmount)
};

} // namespace orbel
