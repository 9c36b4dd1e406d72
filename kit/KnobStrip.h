#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace orbel
{

/** A knob film strip, drawn by code: frames stacked vertically, frame 0 at the minimum, the
    last at the maximum. The knob is a dark cap with a pointer, ringed by a lamp scale in its
    section colour; a bipolar knob lights its scale from the top (the centre value) toward the
    pointer.

    The skin-image store makes the strips' frames when a knob first shows them; the picture
    generator (tools/artgen) draws whole strips for its contact sheet and mock-ups. Both draw
    through drawFrameInStrip, so a frame has the same pixels whichever made it. */
class KnobStrip
{
public:
    static constexpr int frameCount = 129; // frames per strip, one per 1/128 of the range
    static constexpr int frameSize = 160;  // pixels; drawn at 80 x 80 (half size)

    struct Look
    {
        juce::Colour colour;
        bool bipolar = false;
        bool small = false; // the narrower knob of the pitch envelope
    };

    /** The product's strips, by the name the skin knows them by. */
    struct Named
    {
        const char* name;
        Look look;
    };
    static constexpr int numStrips = 8;
    static const std::array<Named, numStrips>& getStrips();

    /** The look of the strip of this name; false when there is none. */
    static bool findLook (const juce::String& name, Look& look);

    /** The whole strip: frameSize wide, frameCount frames high, every frame drawn. */
    static juce::Image render (const Look& look);

    /** Draws frame `frame` into its place in an ARGB strip of the full size; the strip's
        other frames are left untouched. */
    static void drawFrameInStrip (juce::Image& strip, const Look& look, int frame);

    /** One frame at value 0..1 into a frameSize x frameSize area at the origin. */
    static void drawFrame (juce::Graphics& g, const Look& look, float value);
};

} // namespace orbel
