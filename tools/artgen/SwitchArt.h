#pragma once

#include "PixelFont.h"

#include <juce_graphics/juce_graphics.h>

// The small switch faces of the main panel and the top bar's sequencer switch.
class SwitchArt
{
public:
    // 40 x 40 key with a lamp in its middle (mono/poly, envelope target).
    static juce::Image lampKey (bool on);
    // 40 x 40 key with a note sign (tempo sync).
    static juce::Image syncKey (bool on);
    // 40 x 40 key with a filter response (low-pass when not high-pass).
    static juce::Image filterKey (bool highPass);
    // 72 x 72 screen with an LFO shape: 1 sine, 2 triangle, 3 square, 4 sample and hold,
    // 5 ramp down, 6 ramp up.
    static juce::Image lfoShape (int number);
    // 70 x 40 sequencer power switch.
    static juce::Image sequencerPower (const PixelFont& font, bool on);
    // 140 x 40 EDITOR button face.
    static juce::Image editorButton (const PixelFont& font, bool pressed);
};
