// The embedded pictures, icons and pixel font: every file the interface looks up by name is
// compiled in under that exact name (several contain spaces or dots), decodes, and has the size
// the layout relies on. (The knob film strips are drawn by the kit: KnobStripTest.)

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "BinaryData.h"

namespace
{
// A null data pointer means that no file of that name was found. The bytes belong to the program
// itself and are never freed.
struct Resource
{
    const char* data = nullptr;
    int size = 0;
};

// Looks for the original file name, because the resource list holds names made into C++
// identifiers, in which spaces and dots are lost. The two lists share their index, so a match in
// one gives the entry in the other.
Resource findResource (const juce::String& fileName)
{
    Resource found;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (fileName == BinaryData::originalFilenames[i])
        {
            // The search goes on after a match so that a second file of the same name is noticed;
            // the first match has already set the pointer by then.
            EXPECT_EQ (found.data, nullptr) << fileName << " is embedded twice";
            // Sets the size through its reference argument as well as returning the data.
            found.data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], found.size);
        }
    return found;
}

struct PictureSize
{
    // Must match the file name exactly, with its case, spaces and dots, as in "S.rate Off.png".
    const char* fileName;
    int width, height;
};

// Pixel sizes: pictures are stored at twice the size at which they are drawn.
const PictureSize pictures[] = {
    { "background.png", 1500, 904 },
    { "sync_on.png", 40, 40 }, { "sync_off.png", 40, 40 }, { "button_on.png", 40, 40 }, { "button_off.png", 40, 40 },
    { "lowpass.png", 40, 40 }, { "highpass.png", 40, 40 },
    { "LFO 1.png", 72, 72 }, { "LFO 2.png", 72, 72 }, { "LFO 3.png", 72, 72 }, { "LFO 4.png", 72, 72 },
    { "LFO 5.png", 72, 72 }, { "LFO 6.png", 72, 72 },
    { "Seq_Power_On.png", 70, 40 }, { "Seq_Power_Off.png", 70, 40 },
    { "BackgroundCover.png", 1500, 818 }, { "waveform_box.png", 164, 166 },
    { "editor.png", 140, 40 }, { "editor_over.png", 140, 40 },
    { "prev_off_2x.png", 42, 24 }, { "prev_on_2x.png", 42, 24 }, { "next_off_2x.png", 42, 24 }, { "next_on_2x.png", 42, 24 },
    { "save_off_2x.png", 50, 50 }, { "save_on_2x.png", 50, 50 }, { "delete_off_2x.png", 50, 50 }, { "delete_on_2x.png", 50, 50 },
    { "random_off_2x.png", 50, 50 }, { "random_on_2x.png", 50, 50 },
    { "bell_off_2x.png", 40, 40 }, { "bell_on_2x.png", 40, 40 }, { "more_off_2x.png", 40, 40 }, { "more_on_2x.png", 40, 40 },
    { "bypass_on_2x.png", 40, 40 }, { "bypass_off_2x.png", 40, 40 },
    { "lock.png", 64, 64 }, { "unlock.png", 64, 64 },
    { "Seq_Background.png", 946, 610 }, { "Seq Off.png", 64, 10 }, { "Seq On.png", 64, 10 },
    { "Pitch Off.png", 86, 38 }, { "Pitch On.png", 86, 38 }, { "Volume Off.png", 112, 38 }, { "Volume On.png", 112, 38 },
    { "Cutoff Off.png", 112, 38 }, { "Cutoff On.png", 112, 38 }, { "Res. Off.png", 72, 38 }, { "Res. On.png", 72, 38 },
    { "Wave Off.png", 86, 38 }, { "Wave On.png", 86, 38 }, { "S.rate Off.png", 112, 38 }, { "S.rate On.png", 112, 38 },
    { "Glide Off.png", 86, 38 }, { "Glide On.png", 86, 38 }, { "Random Off.png", 42, 38 }, { "Random On.png", 42, 38 },
};

const char* const drawings[] = { "corner.svg",       "lock-solid.svg",     "unlock-solid.svg", "settings.svg",
                                  "download.svg",     "meh-blank.svg",      "newspaper.svg",    "chevron-left.svg",
                                  "chevron-right.svg", "vantrel-logo.svg",  "link-chat.svg",    "link-photo.svg",
                                  "link-microblog.svg", "link-social.svg",  "link-video.svg" };

// Returns an invalid image both for a missing file and for one that can't be decoded, so a caller
// needs only isValid() to notice either.
juce::Image decode (const char* fileName)
{
    const auto resource = findResource (fileName);
    if (resource.data == nullptr)
        return {};
    return juce::ImageFileFormat::loadFrom (resource.data, (size_t) resource.size);
}
} // namespace

TEST (EmbeddedArt, EveryPictureIsEmbeddedUnderItsNameAndDecodesAtItsSize)
{
    for (const auto& picture : pictures)
    {
        SCOPED_TRACE (picture.fileName);
        const auto image = decode (picture.fileName);
        // Ends the whole test at the first bad picture, and the trace above names it. A wrong size
        // is only recorded, and the loop goes on to the next picture.
        ASSERT_TRUE (image.isValid()) << "missing or undecodable";
        EXPECT_EQ (image.getWidth(), picture.width);
        EXPECT_EQ (image.getHeight(), picture.height);
    }
}

TEST (EmbeddedArt, VectorDrawingsLoadAndAreBlackSoTheCodeCanRecolourThem)
{
    for (const auto* name : drawings)
    {
        SCOPED_TRACE (name);
        const auto resource = findResource (name);
        ASSERT_NE (resource.data, nullptr) << "missing";
        auto drawable = juce::Drawable::createFromImageData (resource.data, (size_t) resource.size);
        // Null when the data can't be read as a drawing; the calls below would then go through a
        // null pointer.
        ASSERT_NE (drawable, nullptr);
        EXPECT_FALSE (drawable->getDrawableBounds().isEmpty());
        // replaceColour returns true only if it found the colour, so a drawing without pure black
        // in it fails here. Such a drawing would keep its own colours when the interface tries to
        // tint it.
        EXPECT_TRUE (drawable->replaceColour (juce::Colours::black, juce::Colour (0xffd3d3d3)));
    }
}

TEST (EmbeddedArt, PixelFontLoadsAsAnOutlineTypeface)
{
    const auto resource = findResource ("ZaplingPixel.ttf");
    ASSERT_NE (resource.data, nullptr);
    auto typeface = juce::Typeface::createSystemTypefaceFor (resource.data, (size_t) resource.size);
    ASSERT_NE (typeface, nullptr);

    // At height 10 one font pixel is one unit: "H" is 5 wide and 7 high with its foot on the baseline.
    juce::GlyphArrangement glyphs;
    // The 8 is the baseline's y position, not the top of the text. A letter 7 high standing on it
    // reaches from y 1 to y 8, hence the expected top edge of 1.
    glyphs.addLineOfText (juce::Font (typeface).withHeight (10.0f), "H", 0.0f, 8.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    // Measured on the outline and not on the font's own metrics, so blank space around the letter
    // doesn't count. A font that failed to give outlines would leave the bounds empty.
    const auto bounds = outline.getBounds();
    EXPECT_NEAR (bounds.getX(), 0.0f, 0.01f);
    EXPECT_NEAR (bounds.getY(), 1.0f, 0.01f);
    EXPECT_NEAR (bounds.getWidth(), 5.0f, 0.01f);
    EXPECT_NEAR (bounds.getHeight(), 7.0f, 0.01f);
}
