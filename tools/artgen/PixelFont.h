#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

// The pixel glyph table of tools/pixelfont/glyphs.txt, drawn as filled squares. The same table
// builds the embedded pixel TrueType font, so text in pictures matches the waveform editor.
class PixelFont
{
public:
    // Rows in a glyph block: 7 rows of cap height (the 7th sits on the baseline) and 2 below.
    static constexpr int rowsPerGlyph = 9;
    static constexpr int capRows = 7;

    // Reads the table; false and a message when the file is missing or malformed.
    bool load (const juce::File& file, juce::String& error);

    // Width of a text in font pixels (advances summed, without the spacing after the last glyph).
    int textWidth (const juce::String& text) const;

    // Advance of one character in font pixels (its width plus one column of spacing).
    int advance (juce::juce_wchar c) const;

    // Bounding box of a character's lit pixels, in font pixels, with the top of the font box
    // (one row above the caps) at y = 0 and the pen at x = 0.
    juce::Rectangle<int> litBounds (juce::juce_wchar c) const;

    // True when the glyph lights pixel (column, row); rows count from the top of the caps.
    bool isLit (juce::juce_wchar c, int column, int row) const;

    // Draws the text with its cap top at (x, y); one font pixel is `pixel` image pixels.
    void drawText (juce::Graphics& g, const juce::String& text, float x, float y, float pixel) const;

    // Draws the text centred in the area (cap height centred), snapped to whole image pixels.
    void drawCentred (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      float pixel) const;

private:
    struct Glyph
    {
        int width = 0;
        std::vector<juce::String> rows;
    };

    const Glyph* find (juce::juce_wchar c) const;

    std::map<juce::juce_wchar, Glyph> glyphs;
};
