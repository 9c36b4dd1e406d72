#pragma once

#include "PixelFont.h"

#include <juce_graphics/juce_graphics.h>

// Checks the pixel TrueType font as the framework reads it against the glyph table it was
// built from: at font height 10 one font pixel is one image pixel, so every glyph's outline must
// cover exactly its lit pixels' bounding box and advance by its width plus one.
class FontCheck
{
public:
    // Problems found, one line each; empty when the font matches the table.
    static juce::StringArray check (const juce::File& fontFile, const juce::File& glyphTable);
};
