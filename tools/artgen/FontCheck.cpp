/*
 * Compares a font file with its glyph table in three ways per character: the box of the outline,
 * the pixels it lights when filled, and the advance. Input that cannot be loaded ends the check at
 * once with a single problem, while mismatches are collected, so one run reports them together.
 */
#include "FontCheck.h"

namespace
{
constexpr float checkHeight = 10.0f;  // font height at which one font pixel is one unit
constexpr float ascentPixels = 8.0f;  // rows from the top of the font box to the baseline
} // namespace

juce::StringArray FontCheck::check (const juce::File& fontFile, const juce::File& glyphTable)
{
    juce::StringArray problems;

    juce::String error;
    PixelFont table;
    if (! table.load (glyphTable, error))
        return { error };

    juce::MemoryBlock data;
    if (! fontFile.loadFileAsData (data))
        return { "cannot read " + fontFile.getFullPathName() };
    auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    if (typeface == nullptr)
        return { fontFile.getFileName() + ": the framework cannot read it" };

    const juce::Font font (typeface);
    const auto sized = font.withHeight (checkHeight);
    // The glyph comparisons below put the baseline at row 8, so a wrong ascent is reported first
    // as a likely cause of what follows.
    if (std::abs (sized.getAscent() - ascentPixels) > 0.01f)
        problems.add ("ascent is " + juce::String (sized.getAscent()) + " at height 10, expected 8");

    // The printable ASCII characters from '!' to '~'. The space, 32, is left out, as it has no
    // outline to compare.
    for (juce::juce_wchar c = 33; c < 127; ++c)
    {
        const juce::String text = juce::String::charToString (c);
        const auto expected = table.litBounds (c);

        juce::GlyphArrangement glyphs;
        // The y given here is the baseline. At 8 the top of the font box lands on 0, so outline
        // coordinates can be compared directly with the table's bounds.
        glyphs.addLineOfText (sized, text, 0.0f, ascentPixels);
        juce::Path outline;
        glyphs.createPath (outline);
        const auto bounds = outline.getBounds();

        // The four differences are summed before the test, so the tolerance of 0.02 applies to
        // them together and shifts in opposite directions cannot cancel out.
        const auto off = std::abs (bounds.getX() - (float) expected.getX())
                         + std::abs (bounds.getY() - (float) expected.getY())
                         + std::abs (bounds.getWidth() - (float) expected.getWidth())
                         + std::abs (bounds.getHeight() - (float) expected.getHeight());
        if (off > 0.02f)
            problems.add ("'" + text + "': outline " + bounds.toString() + ", table " + expected.toString());

        // Drawn at one pixel per font pixel, the glyph must light exactly the table's pixels.
        juce::Image image (juce::Image::ARGB, 16, 12, true);
        {
            // The inner block ends the Graphics object before the pixels are read, so that pending
            // drawing has reached the image.
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.fillPath (outline);
        }
        int wrong = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto alpha = image.getPixelAt (x, y).getAlpha();
                // Image row y is compared with table row y - 1: the table's row 0 lies one pixel
                // below the top of the font box.
                const auto lit = table.isLit (c, x, y - 1);
                // Allows for slight edge smoothing: a lit pixel needs an alpha of at least 200 and
                // an unlit one at most 55. Anything from 56 to 199 is wrong either way.
                if ((lit && alpha < 200) || (! lit && alpha > 55))
                    ++wrong;
            }
        if (wrong > 0)
            problems.add ("'" + text + "': " + juce::String (wrong) + " pixels differ from the table");

        const auto advance = sized.getStringWidthFloat (text);
        if (std::abs (advance - (float) (table.advance (c))) > 0.01f)
            problems.add ("'" + text + "': advance " + juce::String (advance) + ", table "
                          + juce::String (table.advance (c)));
    }
    return problems;
}
