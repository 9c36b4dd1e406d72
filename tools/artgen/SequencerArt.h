#pragma once

#include "PixelFont.h"

#include <juce_graphics/juce_graphics.h>

// Pictures of the step-sequencer panel.
class SequencerArt
{
public:
    // 946 x 610 panel with the lane grid (drawn 473 x 305).
    static juce::Image background (const PixelFont& font);
    // 64 x 10 step lamp.
    static juce::Image lamp (bool on);
    // Lane switch with its name; width in stored pixels, 38 high.
    static juce::Image laneSwitch (const PixelFont& font, const juce::String& name, int width, bool on);
    // 42 x 38 lane randomizer.
    static juce::Image randomKey (bool pressed);
};
