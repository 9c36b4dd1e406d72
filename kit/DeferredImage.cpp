/*
 * Reserves the whole pixel buffer up front and fills it band by band, on the first access that
 * touches a band. Both initialiseBitmapData and clone go through makeRows, which runs the maker
 * under one lock and publishes the result through a per-band flag. Since the maker draws through
 * the same image object, a thread-local marker lets its own accesses reach the pixels without
 * making bands again.
 */
#include "kit/DeferredImage.h"

#include <sys/mman.h>

#include <cstring>
#include <new>
#include <utility>

namespace orbel
{

namespace
{
// The image whose band this thread is making: its own reads and writes of that image go
// straight to the pixels.
thread_local const DeferredImage* imageBeingMade = nullptr;

int pixelStrideOf (juce::Image::PixelFormat format)
{
    return format == juce::Image::RGB ? 3 : (format == juce::Image::ARGB ? 4 : 1);
}
} // namespace

juce::Image DeferredImage::create (juce::Image::PixelFormat format, int width, int height, int bandHeight,
                                   BandMaker maker)
{
    return juce::Image (juce::ImagePixelData::Ptr (new DeferredImage (format, width, height, bandHeight, std::move (maker))));
}

DeferredImage* DeferredImage::of (const juce::Image& image)
{
    return dynamic_cast<DeferredImage*> (image.getPixelData());
}

// Each size derives from the ones before it, so the members' declaration order matters. An RGB
// image 5 wide and 10 high, with 4 rows per band, has 15 bytes of pixels per row, padded to 16,
// and (10 + 3) / 4 = 3 bands, the last with 2 rows.
DeferredImage::DeferredImage (juce::Image::PixelFormat format, int w, int h, int rowsPerBand, BandMaker makerToUse)
    : juce::ImagePixelData (format, juce::jmax (1, w), juce::jmax (1, h)),
      pixelStride (pixelStrideOf (format)),
      // Rows start on four-byte boundaries, as in the framework's own images.
      lineStride ((pixelStride * width + 3) & ~3),
      bandHeight (juce::jlimit (1, height, rowsPerBand)),
      numBands ((height + bandHeight - 1) / bandHeight),
      byteCount ((size_t) lineStride * (size_t) height),
      maker (std::move (makerToUse)),
      bandMade (new std::atomic<bool>[(size_t) numBands])
{
    // Anonymous memory reads as zeros and takes no room until a page is written.
    void* memory = mmap (nullptr, byteCount, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

    if (memory == MAP_FAILED)
        throw std::bad_alloc();

    pixels = static_cast<juce::uint8*> (memory);

    for (int i = 0; i < numBands; ++i)
        bandMade[(size_t) i].store (false, std::memory_order_relaxed);
}

DeferredImage::~DeferredImage()
{
    munmap (pixels, byteCount);
}

int DeferredImage::getNumBandsMade() const noexcept
{
    return bandsMade.load();
}

void DeferredImage::makeRows (int firstRow, int lastRow)
{
    // The maker's own access arrives here while this thread holds makeLock, which is not
    // recursive: going on would deadlock.
    if (imageBeingMade == this)
        return;

    const int firstBand = juce::jlimit (0, numBands - 1, firstRow / bandHeight);
    const int lastBand = juce::jlimit (0, numBands - 1, lastRow / bandHeight);

    for (int band = firstBand; band <= lastBand; ++band)
    {
        auto& made = bandMade[(size_t) band];

        if (made.load (std::memory_order_acquire))
            continue;

        const std::lock_guard<std::mutex> guard (makeLock);

        // Another thread may have made the band while this one waited for the lock. The mutex
        // already orders the memory, so a relaxed load is enough.
        if (made.load (std::memory_order_relaxed))
            continue;

        if (maker != nullptr)
        {
            // The old marker is put back afterwards because a maker may read another deferred
            // image, whose maker then runs nested on this thread.
            const auto* previous = std::exchange (imageBeingMade, this);
            juce::Image whole (juce::ImagePixelData::Ptr (this));
            const auto top = band * bandHeight;
            maker (whole, { 0, top, width, juce::jmin (bandHeight, height - top) });
            imageBeingMade = previous;
        }

        // Pairs with the acquire load above: a reader that skips the lock still sees the finished
        // pixels.
        made.store (true, std::memory_order_release);
        ++bandsMade;
    }
}

std::unique_ptr<juce::LowLevelGraphicsContext> DeferredImage::createLowLevelContext()
{
    sendDataChangeMessage();
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (juce::ImagePixelData::Ptr (this)));
}

juce::ImagePixelData::Ptr DeferredImage::clone()
{
    // The copy below reads the buffer directly, so nothing else would make the missing bands.
    makeRows (0, height - 1);

    juce::Image copy (pixelFormat, width, height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData target (copy, juce::Image::BitmapData::writeOnly);

    // Copied row by row, since the target's line stride may differ from this one.
    for (int y = 0; y < height; ++y)
        std::memcpy (target.getLinePointer (y), pixels + (size_t) y * (size_t) lineStride, (size_t) (width * pixelStride));

    return juce::ImagePixelData::Ptr (copy.getPixelData());
}

std::unique_ptr<juce::ImageType> DeferredImage::createType() const
{
    return std::make_unique<juce::SoftwareImageType>();
}

void DeferredImage::initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                                          juce::Image::BitmapData::ReadWriteMode mode)
{
    // The rows asked for are made before anyone sees them; a writer gets every band made,
    // so that what it draws over is the finished picture.
    if (mode == juce::Image::BitmapData::readOnly)
        makeRows (y, y + juce::jmax (1, bitmap.height) - 1);
    else
        makeRows (0, height - 1);

    const auto offset = (size_t) x * (size_t) pixelStride + (size_t) y * (size_t) lineStride;
    bitmap.data = pixels + offset;
    // Counts from the first requested pixel to the end of the buffer, not just the requested area.
    bitmap.size = byteCount - offset;
    bitmap.pixelFormat = pixelFormat;
    bitmap.lineStride = lineStride;
    bitmap.pixelStride = pixelStride;

    if (mode != juce::Image::BitmapData::readOnly)
        sendDataChangeMessage();
}

} // namespace orbel
