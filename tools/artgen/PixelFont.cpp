/*
 * Reads a text table of dot-and-hash glyphs and draws strings from it as filled rectangles. load()
 * has to succeed before the rest gives useful results; measuring and drawing then look characters
 * up through find(), so they agree on the substitute for an unknown one. Both also count one blank
 * column after each glyph, which is what keeps centred text centred.
 */
#include "PixelFont.h"

bool PixelFont::load (const juce::File& file, juce::String& error)
{
    // Cleared first, so a failed load leaves an empty or partial table, not the earlier one.
    glyphs.clear();
    if (! file.existsAsFile())
    {
        error = "glyph table not found: " + file.getFullPathName();
        return false;
    }

    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i];
        // Lines outside a glyph block are ignored, so the table can hold notes between glyphs.
        if (! line.startsWith ("char "))
            continue;

        const auto name = line.substring (5);
        const juce::juce_wchar c = name == "space" ? juce::juce_wchar (' ') : name[0];
        if (name != "space" && name.length() != 1)
        {
            error = "bad glyph name at line " + juce::String (i + 1);
            return false;
        }

        Glyph glyph;
        for (int r = 0; r < rowsPerGlyph; ++r)
        {
            // An index past the end yields an empty string, so a table cut off inside a glyph is
            // reported as a bad row. The first row sets the width that the others must match.
            const auto row = lines[i + 1 + r].trimEnd();
            if (row.isEmpty() || row.containsOnly (".#") == false
                || (r > 0 && row.length() != glyph.width))
            {
                error = "bad row in glyph '" + name + "' at line " + juce::String (i + 2 + r);
                return false;
            }
            glyph.width = row.length();
            glyph.rows.push_back (row);
        }
        glyphs[c] = glyph;
        i += rowsPerGlyph;
    }

    // A character defined twice replaces its first glyph and doesn't raise the count, so 95 blocks
    // with one repeat are reported as 94.
    if (glyphs.size() != 95)
    {
        error = "expected the 95 printable ASCII glyphs, found " + juce::String ((int) glyphs.size());
        return false;
    }
    return true;
}

const PixelFont::Glyph* PixelFont::find (juce::juce_wchar c) const
{
    // Unknown characters become '?'. The result is null only if that is absent too, and the
    // pointer is valid until the next load().
    auto it = glyphs.find (c);
    if (it == glyphs.end())
        it = glyphs.find ('?');
    return it == glyphs.end() ? nullptr : &it->second;
}

int PixelFont::advance (juce::juce_wchar c) const
{
    const auto* glyph = find (c);
    return glyph == nullptr ? 0 : glyph->width + 1;
}

// Grows a box around the lit pixels; a glyph with none gives an empty rectangle.
juce::Rectangle<int> PixelFont::litBounds (juce::juce_wchar c) const
{
    const auto* glyph = find (c);
    if (glyph == nullptr)
        return {};

    juce::Rectangle<int> box;
    for (int r = 0; r < rowsPerGlyph; ++r)
        for (int col = 0; col < glyph->width; ++col)
            if (glyph->rows[(size_t) r][col] == '#')
            {
                const juce::Rectangle<int> pixel (col, r + 1, 1, 1);
                box = box.isEmpty() ? pixel : box.getUnion (pixel);
            }
    return box;
}

// Positions outside the glyph count as unlit, and the range tests have to come before the
// indexing.
bool PixelFont::isLit (juce::juce_wchar c, int column, int row) const
{
    const auto* glyph = find (c);
    return glyph != nullptr && row >= 0 && row < rowsPerGlyph && column >= 0 && column < glyph->width
           && glyph->rows[(size_t) row][column] == '#';
}

// The gap after the last glyph is taken off: widths 5 and 3 give 6 + 4 - 1 = 9. The lower limit
// keeps empty text at 0 instead of -1.
int PixelFont::textWidth (const juce::String& text) const
{
    int width = 0;
    for (auto c : text)
        if (auto* glyph = find (c))
            width += glyph->width + 1;
    return juce::jmax (0, width - 1);
}

void PixelFont::drawText (juce::Graphics& g, const juce::String& text, float x, float y, float pixel) const
{
    for (auto c : text)
    {
        const auto* glyph = find (c);
        if (glyph == nullptr)
            continue;

        for (int r = 0; r < rowsPerGlyph; ++r)
        {
            const auto& row = glyph->rows[(size_t) r];
            // Runs of lit pixels become one rectangle each, so edges between pixels never show.
            for (int col = 0; col < glyph->width;)
            {
                if (row[col] != '#')
                {
                    ++col;
                    continue;
                }
                // end stops one past the run, so "##.#" gives one rectangle two pixels wide and
                // another of one.
                int end = col;
                while (end < glyph->width && row[end] == '#')
                    ++end;
                g.fillRect (juce::Rectangle<float> (x + (float) col * pixel, y + (float) r * pixel,
                                                    (float) (end - col) * pixel, pixel));
                col = end;
            }
        }
        x += (float) (glyph->width + 1) * pixel;
    }
}

void PixelFont::drawCentred (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                             float pixel) const
{
    // Height counts capRows, not the full rowsPerGlyph. As an example of the rounding below, a
    // left edge of 41 with pixel = 2 is 20.5 font pixels, which rounds to 21 and moves the text to
    // 42.
    const auto w = (float) textWidth (text) * pixel;
    const auto h = (float) capRows * pixel;
    // Whole font pixels from the image origin, so the text stays sharp when drawn at half size.
    const auto x = std::round ((area.getCentreX() - w * 0.5f) / pixel) * pixel;
    const auto y = std::round ((area.getCentreY() - h * 0.5f) / pixel) * pixel;
    drawText (g, text, x, y, pixel);
}
