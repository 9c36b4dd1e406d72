#pragma once

// Plain C++ helpers shared by the test hosts and the editor tests: pictures as RGB bytes,
// PNG files, and the check that an editor shows the skin's background picture.

#include <cstdint>
#include <string>
#include <vector>

namespace hostcheck
{
/** An 8-bit RGB picture, rows top to bottom, three bytes a pixel. */
struct RgbImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    RgbImage() = default;
    RgbImage (int w, int h) : width (w), height (h), rgb ((size_t) (w * h * 3), 0) {}

    bool isEmpty() const { return width <= 0 || height <= 0; }
    const std::uint8_t* at (int x, int y) const { return rgb.data() + ((size_t) y * (size_t) width + (size_t) x) * 3; }
    std::uint8_t* at (int x, int y) { return rgb.data() + ((size_t) y * (size_t) width + (size_t) x) * 3; }
};

/** Reads a PNG file (any colour type; transparency is dropped onto black). Empty on failure. */
RgbImage readPng (const std::string& path);

/** Writes the picture as an RGB PNG file; false on failure. */
bool writePng (const std::string& path, const RgbImage& image);

/** How much of an editor's picture shows the skin's background. */
struct SkinMatch
{
    int samples = 0;  // points compared
    int matching = 0; // points within the tolerance

    double share() const { return samples > 0 ? (double) matching / (double) samples : 0.0; }
};

/** Compares the editor's area of a screenshot (top-left corner at left, top; width x height
    pixels) with the background picture, which the editor draws scaled to its whole area.
    Only points where the picture is flat around the point are compared (so that neither
    the scaling's filtering nor a pixel of rounding matters), each within a few levels of
    the picture's colour. The points come from a regular grid over the editor. */
SkinMatch compareWithBackground (const RgbImage& screenshot, int left, int top, int width, int height,
                                 const RgbImage& background);

/** The share of compared points that must match for an editor to count as showing its skin:
    controls drawn over the picture cover part of it, a missing or wrongly scaled picture
    (or a veil over it) leaves far less. */
constexpr double kSkinShownShare = 0.6;
} // namespace hostcheck
