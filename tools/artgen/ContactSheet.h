#pragma once

#include "ArtCatalogue.h"
#include "PixelFont.h"

#include <juce_gui_basics/juce_gui_basics.h>

// One overview picture of all the art: every catalogue picture (knob strips as five frames) and
// every vector drawing of a folder, each with its file name.
class ContactSheet
{
public:
    static juce::Image render (const ArtCatalogue& catalogue, const PixelFont& font, const juce::File& svgFolder);
};
