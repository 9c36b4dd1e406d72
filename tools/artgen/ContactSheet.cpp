/*
 * Draws the catalogue's pictures and the SVG files of a folder onto one captioned sheet. It works
 * in three passes: gather the tiles, shrinking what is too large, then give them places in rows,
 * then paint. The sheet can be created only after the second pass, because its height follows from
 * the rows.
 */
#include "ContactSheet.h"

#include "kit/KnobStrip.h"
#include "kit/SkinPalette.h"

namespace
{
constexpr int sheetWidth = 1600;
constexpr int margin = 16;
constexpr int labelHeight = 14;

struct Tile
{
    juce::String name;
    juce::Image picture;
};

juce::Image knobPreview (const juce::Image& strip)
{
    // Frames at 0, 1/4, 1/2, 3/4 and full range.
    const int size = orbel::KnobStrip::frameSize;
    juce::Image preview (juce::Image::ARGB, size * 5, size, true);
    juce::Graphics g (preview);
    // A strip is a column of square frames, so frame n starts at n * size. The frames taken are 0,
    // 32, 64, 96 and 128, which means a strip needs at least 129 of them.
    for (int i = 0; i < 5; ++i)
        g.drawImage (strip, i * size, 0, size, size, 0, i * 32 * size, size, size);
    return preview;
}

juce::Image svgPreview (const juce::File& file)
{
    juce::Image preview (juce::Image::ARGB, 72, 72, true);
    // A file that cannot be read as a drawing leaves the tile transparent, and its name still
    // appears on the sheet.
    if (auto drawable = juce::Drawable::createFromImageFile (file))
    {
        // Black shapes would hardly show on the dark sheet, so they take the caption colour; other
        // colours stay.
        drawable->replaceColour (juce::Colours::black, orbel::SkinPalette::caption);
        juce::Graphics g (preview);
        drawable->drawWithin (g, { 4.0f, 4.0f, 64.0f, 64.0f }, juce::RectanglePlacement::centred, 1.0f);
    }
    return preview;
}
} // namespace

juce::Image ContactSheet::render (const ArtCatalogue& catalogue, const PixelFont& font, const juce::File& svgFolder)
{
    std::vector<Tile> tiles;
    for (const auto& entry : catalogue.getEntries())
    {
        // More than four times as high as wide is taken to be a knob strip and cut to five frames.
        // Other pictures wider than 760 are shown at half size.
        auto picture = entry.render();
        if (picture.getHeight() > picture.getWidth() * 4)
            picture = knobPreview (picture);
        else if (picture.getWidth() > 760)
            picture = picture.rescaled (picture.getWidth() / 2, picture.getHeight() / 2, juce::Graphics::highResamplingQuality);
        tiles.push_back ({ entry.fileName, picture });
    }
    auto svgs = svgFolder.findChildFiles (juce::File::findFiles, false, "*.svg");
    // The folder search promises no order, so sorting keeps the sheet the same from run to run.
    svgs.sort();
    for (const auto& file : svgs)
        tiles.push_back ({ file.getFileName(), svgPreview (file) });

    // Flow the tiles into rows.
    struct Placed
    {
        // Points into tiles, so that vector must not grow once placing has begun.
        const Tile* tile;
        juce::Point<int> at;
    };
    std::vector<Placed> placed;
    // The extra 30 pixels leave room for the title, so the first row starts at y 46.
    int x = margin, y = margin + 30, rowHeight = 0;
    for (const auto& tile : tiles)
    {
        // The name counts as well as the picture, so a narrow picture with a long name does not
        // run into its neighbour.
        const auto w = juce::jmax (tile.picture.getWidth(), font.textWidth (tile.name) * 2);
        // The right limit is 1600 - 16 = 1584. Wrapping moves down by the tallest picture of the
        // row plus its label and a margin.
        if (x + w > sheetWidth - margin)
        {
            x = margin;
            y += rowHeight + labelHeight + margin;
            rowHeight = 0;
        }
        placed.push_back ({ &tile, { x, y } });
        x += w + margin;
        rowHeight = juce::jmax (rowHeight, tile.picture.getHeight());
    }
    // The last row was never closed by a wrap, so its height is added here. With no tiles this
    // gives 46 + 0 + 14 + 16 = 76.
    const int height = y + rowHeight + labelHeight + margin;

    juce::Image sheet (juce::Image::ARGB, sheetWidth, height, true);
    juce::Graphics g (sheet);
    g.fillAll (orbel::SkinPalette::panel.darker (0.3f));
    g.setColour (orbel::SkinPalette::caption);
    font.drawText (g, "ZAPLING ART", (float) margin, (float) margin, 2.0f);
    for (const auto& p : placed)
    {
        g.drawImageAt (p.tile->picture, p.at.x, p.at.y);
        g.setColour (orbel::SkinPalette::caption.withAlpha (0.8f));
        font.drawText (g, p.tile->name, (float) p.at.x, (float) (p.at.y + p.tile->picture.getHeight() + 4), 1.0f);
    }
    return sheet;
}
