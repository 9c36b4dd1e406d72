#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace orbel
{

/** The pixels of a juce::Image that are made when they are first read.

    The image is cut into bands of rows. A band is drawn by the maker the first time any code
    reads or draws from one of its rows (a knob's film strip of 129 frames shows one frame
    per knob at a time, so only the frames shown are ever drawn). Rows that nobody reads cost
    no memory: the pixels live in anonymous memory of the system, whose pages are only taken
    once written.

    The maker receives the whole image, with plain access to its pixels, and the band's area;
    it must draw inside that area only (for instance through a juce::Graphics clipped to it).
    Any thread may read: each band is made once, by the first reader, under a lock that other
    readers of a band still being made wait for. Code that writes into the image gets every
    band made first. */
class DeferredImage : public juce::ImagePixelData
{
public:
    using BandMaker = std::function<void (juce::Image& image, juce::Rectangle<int> band)>;

    /** An image of this format and size whose rows are made bandHeight at a time (the last
        band may be shorter). The pixels start fully transparent (black for RGB). */
    static juce::Image create (juce::Image::PixelFormat format, int width, int height, int bandHeight,
                               BandMaker maker);

    /** The deferred pixels behind an image, or nullptr for any other image. */
    static DeferredImage* of (const juce::Image& image);

    ~DeferredImage() override;

    /** How many bands the image has, and how many have been made so far. Any thread. */
    int getNumBands() const noexcept { return numBands; }
    int getNumBandsMade() const noexcept;

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    juce::ImagePixelData::Ptr clone() override;
    std::unique_ptr<juce::ImageType> createType() const override;
    void initialiseBitmapData (juce::Image::BitmapData&, int x, int y, juce::Image::BitmapData::ReadWriteMode) override;

private:
    DeferredImage (juce::Image::PixelFormat, int width, int height, int bandHeight, BandMaker);

    /** Makes every band that holds a row from firstRow to lastRow (inclusive) and is not made yet. */
    void makeRows (int firstRow, int lastRow);

    const int pixelStride, lineStride, bandHeight, numBands;
    const size_t byteCount;
    juce::uint8* pixels = nullptr;

    BandMaker maker;
    std::unique_ptr<std::atomic<bool>[]> bandMade;
    std::atomic<int> bandsMade { 0 };
    std::mutex makeLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeferredImage)
};

} // namespace orbel
