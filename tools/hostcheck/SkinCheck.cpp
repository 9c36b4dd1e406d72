#include "SkinCheck.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace hostcheck
{
namespace
{
// Grid spacing of the compared points, in pixels of the editor.
constexpr int kGridStep = 6;
// A point counts as flat when every channel in its neighbourhood of the picture stays within
// this many levels of the centre; a flat point matches when the screenshot is within the
// tolerance of it.
constexpr int kFlatLevels = 2;
constexpr int kTolerance = 8;
// Extra picture pixels around the area one screen pixel covers, checked for flatness.
constexpr int kFlatMargin = 2;

bool isFlat (const RgbImage& picture, int cx, int cy, int radius)
{
    if (cx - radius < 0 || cy - radius < 0 || cx + radius >= picture.width || cy + radius >= picture.height)
        return false;

    const auto* centre = picture.at (cx, cy);

    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs ((int) picture.at (x, y)[c] - (int) centre[c]) > kFlatLevels)
                    return false;

    return true;
}
} // namespace

RgbImage readPng (const std::string& path)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;

    if (! png_image_begin_read_from_file (&image, path.c_str()))
        return {};

    image.format = PNG_FORMAT_RGB;
    RgbImage result ((int) image.width, (int) image.height);
    png_color black {};

    if (! png_image_finish_read (&image, &black, result.rgb.data(), 0, nullptr))
    {
        png_image_free (&image);
        return {};
    }

    return result;
}

bool writePng (const std::string& path, const RgbImage& picture)
{
    if (picture.isEmpty())
        return false;

    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32) picture.width;
    image.height = (png_uint_32) picture.height;
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file (&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
}

SkinMatch compareWithBackground (const RgbImage& screenshot, int left, int top, int width, int height,
                                 const RgbImage& background)
{
    SkinMatch match;

    if (screenshot.isEmpty() || background.isEmpty() || width <= 0 || height <= 0)
        return match;

    const double toPictureX = (double) background.width / width;
    const double toPictureY = (double) background.height / height;
    const int radius = (int) std::ceil (std::max (toPictureX, toPictureY)) + kFlatMargin;

    for (int y = kGridStep / 2; y < height; y += kGridStep)
    {
        for (int x = kGridStep / 2; x < width; x += kGridStep)
        {
            const int sx = left + x, sy = top + y;

            if (sx < 0 || sy < 0 || sx >= screenshot.width || sy >= screenshot.height)
                continue;

            const int px = (int) ((x + 0.5) * toPictureX), py = (int) ((y + 0.5) * toPictureY);

            if (! isFlat (background, px, py, radius))
                continue;

            ++match.samples;
            const auto* expected = background.at (px, py);
            const auto* seen = screenshot.at (sx, sy);
            bool same = true;

            for (int c = 0; c < 3; ++c)
                same = same && std::abs ((int) expected[c] - (int) seen[c]) <= kTolerance;

            if (same)
                ++match.matching;
        }
    }

    return match;
}
} // namespace hostcheck
