#pragma once

#include "ArtCatalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A still of the editor window put together from the pictures at their layout positions, for
// judging the art at a given window scale. Captions use Open Sans Bold when the font file is found.
class Mockup
{
public:
    static juce::Image render (const ArtCatalogue& catalogue, const juce::File& resources, float scale,
                               bool sequencerOpen);
};
