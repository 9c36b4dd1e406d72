/*
 * Fetches a window's pixels from the X server in one request and unpacks them by the image's own
 * channel masks, so the order of the colours in a pixel doesn't matter.
 */
#include "XCapture.h"

#include <X11/Xutil.h>

namespace hostcheck
{
namespace
{
// Position of the lowest set bit of a channel mask, and the channel's 8-bit value.
int shiftOf (unsigned long mask)
{
    int shift = 0;

    // A mask of 0xff0000 gives 16; the test for zero keeps an empty mask from looping forever.
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }

    return shift;
}
} // namespace

RgbImage captureWindow (Display* display, Window window, int width, int height)
{
    if (display == nullptr || window == 0 || width <= 0 || height <= 0)
        return {};

    XImage* image = XGetImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return {};

    RgbImage result (width, height);
    const int redShift = shiftOf (image->red_mask), greenShift = shiftOf (image->green_mask),
              blueShift = shiftOf (image->blue_mask);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            auto* out = result.at (x, y);
            // Pixel 0x336699 under red mask 0xff0000 leaves 0x330000, shifted by 16 to 0x33.
            out[0] = (std::uint8_t) ((pixel & image->red_mask) >> redShift);
            out[1] = (std::uint8_t) ((pixel & image->green_mask) >> greenShift);
            out[2] = (std::uint8_t) ((pixel & image->blue_mask) >> blueShift);
        }
    }

    // The pixels are copied into result by now, and the image from XGetImage is the caller's to
    // free.
    XDestroyImage (image);
    return result;
}
} // namespace hostcheck
