#pragma once

#include <juce_graphics/juce_graphics.h>

// The large skin pictures: main background, the cover over it and the waveform-monitor frame.
class PanelArt
{
public:
    // 1500 x 904: top bar strip and the six section panels of the 750 x 452 window.
    static juce::Image background();
    // 1500 x 818: plain dark sheet laid over the main panel (drawn at opacity 0.7).
    static juce::Image cover();
    // 164 x 166: bezel with a dark screen at (12, 26, 142, 120) for the waveform monitor.
    static juce::Image waveformBox();
};
