/*
 * Tests SVG drawings in two ways: by walking the XML for paint values other than black or none,
 * and by rendering a recoloured copy and counting its pixels. Problems are collected as text
 * instead of stopping at the first, except where a file can't be parsed or drawn any further.
 */
#include "SvgCheck.h"

namespace
{
// The comparison ignores case and outer spaces. An empty value doesn't match, so an attribute that
// is present but blank is reported.
bool isBlackOrNone (juce::String value)
{
    value = value.trim().toLowerCase();
    return value == "none" || value == "#000" || value == "#000000" || value == "black";
}

void checkColours (const juce::XmlElement& element, const juce::String& name, juce::StringArray& problems)
{
    for (auto* attribute : { "fill", "stroke", "color", "stop-color" })
        if (element.hasAttribute (attribute) && ! isBlackOrNone (element.getStringAttribute (attribute)))
            problems.add (name + ": <" + element.getTagName() + "> " + attribute + "=\""
                          + element.getStringAttribute (attribute) + "\" is not black");

    juce::StringArray declarations;
    declarations.addTokens (element.getStringAttribute ("style"), ";", "");
    for (const auto& declaration : declarations)
    {
        const auto key = declaration.upToFirstOccurrenceOf (":", false, false).trim();
        const auto value = declaration.fromFirstOccurrenceOf (":", false, false);
        if ((key == "fill" || key == "stroke") && ! isBlackOrNone (value))
            problems.add (name + ": style " + declaration.trim() + " is not black");
    }

    // The walk goes down through all child elements, adding to the same list.
    for (auto* child : element.getChildIterator())
        checkColours (*child, name, problems);
}

int countInk (const juce::Drawable& drawable, juce::Colour ink)
{
    juce::Image image (juce::Image::ARGB, 64, 64, true);
    {
        // The inner scope ends the graphics context before the pixels are read back.
        juce::Graphics g (image);
        drawable.drawWithin (g, { 0.0f, 0.0f, 64.0f, 64.0f }, juce::RectanglePlacement::centred, 1.0f);
    }
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            // Edge pixels more than half opaque count too, if their colour without the alpha is
            // exactly the ink.
            if (pixel.getAlpha() > 128 && pixel.withAlpha ((juce::uint8) 255) == ink)
                ++count;
        }
    return count;
}
} // namespace

juce::StringArray SvgCheck::checkOne (const juce::File& file)
{
    juce::StringArray problems;
    const auto name = file.getFileName();

    auto xml = juce::XmlDocument::parse (file);
    if (xml == nullptr || ! xml->hasTagName ("svg"))
        return { name + ": not an SVG document" };
    checkColours (*xml, name, problems);

    auto drawable = juce::Drawable::createFromSVG (*xml);
    // The comma expression adds the message first and then returns the list, so colour problems
    // found above are kept.
    if (drawable == nullptr || drawable->getDrawableBounds().isEmpty())
        return problems.add (name + ": the SVG parser makes nothing of it"), problems;

    // Recoloured black must show up as solid ink of the new colour.
    const juce::Colour ink (0xffff0000);
    // replaceColour returns false when nothing was replaced, which here means that no black was
    // found. The ink test then asks for at least 20 of the 4096 pixels.
    if (! drawable->replaceColour (juce::Colours::black, ink))
        problems.add (name + ": has no black to recolour");
    else if (countInk (*drawable, ink) < 20)
        problems.add (name + ": draws almost nothing");
    return problems;
}

juce::StringArray SvgCheck::check (const juce::File& folder)
{
    juce::StringArray problems;
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.svg");
    // An empty folder is a problem in itself; otherwise a wrong path would pass. The search
    // doesn't enter subfolders.
    if (files.isEmpty())
        problems.add ("no SVG files in " + folder.getFullPathName());
    for (const auto& file : files)
        problems.addArray (checkOne (file));
    return problems;
}
