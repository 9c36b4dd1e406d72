#pragma once

#include <juce_graphics/juce_graphics.h>

// A knob film strip: frames stacked vertically, frame 0 at the minimum, the last at the maximum.
// The knob is a dark cap with a pointer, ringed by a lamp scale in its section colour; a bipolar
// knob lights its scale from the top (the centre value) toward the pointer.
class KnobStrip
{
public:
    static constexpr int frameCount = 129;  // frames per strip, one per 1/128 of the range
    static constexpr int frameSize = 160;   // pixels; drawn at 80 x 80 (half size)

    struct Look
    {
        juce::Colour colour;
        bool bipolar = false;
        bool small = false;  // the narrower knob of the pitch envelope
    };

    static juce::Image render (const Look& look);

    // One frame at value 0..1 into a frameSize x frameSize area at the origin.
    static void drawFrame (juce::Graphics& g, const Look& look, float value);
};
