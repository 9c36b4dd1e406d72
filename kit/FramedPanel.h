#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbel
{

/** The colours and corner of a rounded background panel, and its drawing, shared by the top
    bar's frames (OrbelTopBox) and the main panel's boxes (RoundedBox). */
struct FramedPanel
{
    /** Corner size of the rounded shapes, in pixels. */
    int cornerSize = 3;
    juce::Colour fillColour { 0xff1f2020 };
    /** Outline around the fill. */
    juce::Colour innerOutlineColour { 0xff000000 };
    /** Outline one pixel taller than the inner one, so it shows as a lip below it
        (0xff232526 darkened by 0.1). */
    juce::Colour outerOutlineColour { juce::Colour (0xff232526).darker (0.1f) };

    /** Fill, then the outer outline, then the inner one, in a component of w x h. */
    void paint (juce::Graphics& g, int w, int h) const
    {
        const auto corner = (float) cornerSize;
        const auto width = (float) w - 2.0f;

        g.setColour (fillColour);
        g.fillRoundedRectangle (1.0f, 1.0f, width, (float) h - 3.0f, corner);

        g.setColour (outerOutlineColour);
        g.drawRoundedRectangle (1.0f, 1.0f, width, (float) h - 2.0f, corner, 1.0f);

        g.setColour (innerOutlineColour);
        g.drawRoundedRectangle (1.0f, 1.0f, width, (float) h - 3.0f, corner, 1.0f);
    }
};

} // namespace orbel
