// The knob film strips the kit draws: their size, a frame for every step of the range, and
// the same pixels whether a whole strip is drawn at once or its frames one by one as the
// skin-image store draws them when they are first shown.

#include <gtest/gtest.h>

#include "kit/DeferredImage.h"
#include "kit/KnobStrip.h"
#include "kit/SharedData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

using orbel::KnobStrip;

namespace
{
bool sameFrame (const juce::Image& a, int frameA, const juce::Image& b, int frameB)
{
    const juce::Image::BitmapData pa (a, 0, frameA * KnobStrip::frameSize, KnobStrip::frameSize, KnobStrip::frameSize);
    const juce::Image::BitmapData pb (b, 0, frameB * KnobStrip::frameSize, KnobStrip::frameSize, KnobStrip::frameSize);

    for (int y = 0; y < KnobStrip::frameSize; ++y)
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (size_t) (KnobStrip::frameSize * pa.pixelStride)) != 0)
            return false;

    return true;
}

struct KnobStripTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F (KnobStripTest, EveryFrameMovesAndTheStoreDrawsOnlyTheFramesShownWithTheSamePixels)
{
    SharedData store;
    store.loadSkinImages();

    for (const auto& strip : KnobStrip::getStrips())
    {
        SCOPED_TRACE (strip.name);
        const auto whole = KnobStrip::render (strip.look);
        ASSERT_EQ (whole.getWidth(), KnobStrip::frameSize);
        ASSERT_EQ (whole.getHeight(), KnobStrip::frameCount * KnobStrip::frameSize);

        // 129 frames of 160 x 160: two neighbouring frames that look the same would make the
        // knob stick for one step of its range.
        for (int frame = 1; frame < KnobStrip::frameCount; ++frame)
            ASSERT_FALSE (sameFrame (whole, frame - 1, whole, frame)) << "frames " << frame - 1 << " and " << frame;

        // The store's strip of that name draws a frame when a knob first shows it.
        const auto shown = store.getSkinImage (juce::String (strip.name));
        auto* pixels = orbel::DeferredImage::of (shown);
        ASSERT_NE (pixels, nullptr);
        EXPECT_EQ (pixels->getNumBands(), KnobStrip::frameCount);
        EXPECT_EQ (pixels->getNumBandsMade(), 0) << "nothing is drawn before a knob shows a frame";

        // A knob draws its frame at half size, as the window's knobs do.
        juce::Image target (juce::Image::ARGB, KnobStrip::frameSize / 2, KnobStrip::frameSize / 2, true);
        {
            juce::Graphics g (target);
            g.drawImage (shown, 0, 0, target.getWidth(), target.getHeight(), 0, 64 * KnobStrip::frameSize,
                         KnobStrip::frameSize, KnobStrip::frameSize);
        }
        EXPECT_EQ (pixels->getNumBandsMade(), 1);

        // Drawn alone, a frame has the pixels it has in the whole strip.
        for (int frame : { 64, 0, 127, 128 })
            EXPECT_TRUE (sameFrame (shown, frame, whole, frame)) << "frame " << frame;

        EXPECT_EQ (pixels->getNumBandsMade(), 4);
    }
}
