// GoogleTest comes before the JUCE headers: the X11 headers they pull in define None.
#include <gtest/gtest.h>

#include "kit/DeferredImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

using orbel::DeferredImage;

namespace
{
// Eight bands of 16 rows make a picture 128 rows high; band k covers rows 16k to 16k + 15.
constexpr int kBand = 16;
constexpr int kBands = 8;

/** Band k is filled with the colour (k, 255 - k, 7); each making is counted per band. */
struct CountingMaker
{
    // Atomic because bands are made on whichever thread reads them first, and one test below reads
    // from eight at once.
    std::array<std::atomic<int>, kBands> calls {};

    // The image keeps a function that points back to this object, so the maker has to outlive the
    // image. The tests declare it first for that reason.
    juce::Image make (int width = 10)
    {
        return DeferredImage::create (juce::Image::ARGB, width, kBand * kBands, kBand,
                                      [this] (juce::Image& image, juce::Rectangle<int> band)
                                      {
                                          const auto k = band.getY() / kBand;
                                          ++calls[(size_t) k];
                                          juce::Graphics g (image);
                                          // The function is given the whole picture and the band
                                          // to fill. Without the clip, fillAll would paint over
                                          // the other bands, finished ones included.
                                          g.reduceClipRegion (band);
                                          g.fillAll (colourOf (k));
                                      });
    }

    static juce::Colour colourOf (int band) { return juce::Colour ((juce::uint8) band, (juce::uint8) (255 - band), (juce::uint8) 7); }

    int total() const
    {
        int sum = 0;
        for (auto& c : calls)
            sum += c.load();
        return sum;
    }
};

// The second number in statm is the count of resident pages, which the page size turns into bytes.
// If the file can't be read the result is 0.
double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}
} // namespace

TEST (DeferredImage, OnlyTheBandsThatAreReadOrDrawnFromAreMadeEachOnce)
{
    CountingMaker maker;
    const auto image = maker.make();

    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 10);
    EXPECT_EQ (image.getHeight(), kBand * kBands);
    EXPECT_EQ (maker.total(), 0) << "nothing is made until it is read";

    // A pixel of band 5, twice.
    EXPECT_EQ (image.getPixelAt (3, 5 * kBand + 2), CountingMaker::colourOf (5));
    // Row 95, the last of band 5, which starts at row 80; one row further would make band 6 as
    // well.
    EXPECT_EQ (image.getPixelAt (9, 6 * kBand - 1), CountingMaker::colourOf (5));
    EXPECT_EQ (maker.calls[5].load(), 1);
    EXPECT_EQ (maker.total(), 1);

    // Drawing one band's area (a film-strip frame) makes that band only; an area across two
    // bands makes both.
    juce::Image target (juce::Image::ARGB, 10, kBand, true);
    {
        juce::Graphics g (target);
        g.drawImage (image, 0, 0, 10, kBand, 0, 2 * kBand, 10, kBand);
    }
    EXPECT_EQ (target.getPixelAt (4, 4), CountingMaker::colourOf (2));
    EXPECT_EQ (maker.calls[2].load(), 1);
    EXPECT_EQ (maker.total(), 2);

    {
        juce::Graphics g (target);
        // Takes rows 56 to 71: the lower half of band 3 lands in the target's rows 0 to 7 and the
        // upper half of band 4 in rows 8 to 15. With bands 5 and 2 from before, four are made.
        g.drawImage (image, 0, 0, 10, kBand, 0, 3 * kBand + kBand / 2, 10, kBand);
    }
    EXPECT_EQ (target.getPixelAt (4, 0), CountingMaker::colourOf (3));
    EXPECT_EQ (target.getPixelAt (4, kBand - 1), CountingMaker::colourOf (4));
    EXPECT_EQ (maker.total(), 4);
    EXPECT_EQ (DeferredImage::of (image)->getNumBandsMade(), 4);

    // A copy holds every band, as a plain image of the framework's own.
    const auto copy = image.createCopy();
    // A null result from of() tells a plain image from a deferred one. Copying read the whole
    // picture, so the four bands still missing were made too.
    EXPECT_EQ (DeferredImage::of (copy), nullptr);
    EXPECT_EQ (maker.total(), kBands);

    for (int k = 0; k < kBands; ++k)
        EXPECT_EQ (copy.getPixelAt (0, k * kBand), CountingMaker::colourOf (k)) << "band " << k;

    for (auto& calls : maker.calls)
        EXPECT_EQ (calls.load(), 1);
}

TEST (DeferredImage, AWriterDrawsOverTheFinishedPicture)
{
    CountingMaker maker;
    auto image = maker.make();

    {
        // Opening the image for drawing finishes all the bands first. A band made afterwards would
        // cover the white with the maker's colour.
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.fillRect (0, 0, 5, kBand * kBands);
    }

    EXPECT_EQ (maker.total(), kBands) << "every band is made before anyone writes";
    EXPECT_EQ (image.getPixelAt (2, 7 * kBand), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (7, 7 * kBand), CountingMaker::colourOf (7)) << "the maker's pixels stay beside the drawing";
}

TEST (DeferredImage, RowsNobodyReadsTakeNoMemory)
{
    // 64 MB of pixels, of which one band of 256 KB is read.
    const auto before = residentMegabytes();
    const auto image = DeferredImage::create (juce::Image::ARGB, 4096, 4096, 16,
                                              [] (juce::Image& whole, juce::Rectangle<int> band)
                                              {
                                                  juce::Graphics g (whole);
                                                  g.reduceClipRegion (band);
                                                  g.fillAll (juce::Colours::orange);
                                              });
    EXPECT_EQ (image.getPixelAt (100, 2000), juce::Colours::orange);
    // The bound lies far above the 256 KB band and far below the 64 MB whole, so other allocations
    // in the process don't upset it.
    EXPECT_LT (residentMegabytes() - before, 16.0);
}

TEST (DeferredImage, ReadersOnManyThreadsGetEachBandMadeOnce)
{
    CountingMaker maker;
    const auto image = maker.make (64);
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> readers;

    for (int t = 0; t < 8; ++t)
    {
        // The loop variable t is captured by value, since it changes while the threads run; the
        // rest is shared by reference and lives until after the joins.
        readers.emplace_back ([&, t]
        {
            for (int i = 0; i < kBands; ++i)
            {
                // Each thread starts at a band of its own and goes round all eight, so different
                // bands are made at the same time and each is also wanted by every thread.
                const auto k = (i + t) % kBands;
                // Built from a const image, this is read access, so it asks for the one band and
                // does not finish the whole picture as a writer would.
                const juce::Image::BitmapData pixels (image, 0, k * kBand, 64, kBand);

                for (int y = 0; y < kBand; ++y)
                    if (pixels.getPixelColour (63, y) != CountingMaker::colourOf (k))
                        ++wrong;
            }
        });
    }

    for (auto& reader : readers)
        reader.join();

    EXPECT_EQ (wrong.load(), 0);

    for (auto& calls : maker.calls)
        EXPECT_EQ (calls.load(), 1);
}
