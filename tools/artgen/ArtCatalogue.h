#pragma once

#include "PixelFont.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// Every picture the product embeds, by its resource file name, with the code that draws it.
class ArtCatalogue
{
public:
    struct Entry
    {
        juce::String fileName;
        std::function<juce::Image()> render;
        // False for the knob film strips: the product draws them itself (orbel::KnobStrip)
        // when they are shown; they are here for the contact sheet and the mock-ups only.
        bool storedInResources = true;
    };

    explicit ArtCatalogue (const PixelFont& font);

    const std::vector<Entry>& getEntries() const { return entries; }

    // PNG bytes of an image; the same image always gives the same bytes (no time stamps).
    static juce::MemoryBlock encodePng (const juce::Image& image);

private:
    std::vector<Entry> entries;
};
