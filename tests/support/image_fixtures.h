// SPDX-License-Identifier: MIT
//
// Pixels and images for the tests: colours written the readable way,
// images filled with known or random pixels, and comparisons that say
// where two pixels or images differ.
#ifndef KORVELGRAPHLINE_TESTS_SUPPORT_IMAGE_FIXTURES_H_
#define KORVELGRAPHLINE_TESTS_SUPPORT_IMAGE_FIXTURES_H_

#include <array>
#include <cstdint>
#include <string>

#include "korvelgraphline/raster_image.h"

namespace korvel {
namespace testing {

// A colour given as red, green, blue, with alpha 0.
constexpr ColorQuad Rgb(int red, int green, int blue) {
  return ColorQuad{static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green),
                   static_cast<std::uint8_t>(red), 0};
}

// A colour's bytes blue, green, red, alpha, for comparisons that print well.
inline std::array<int, 4> Bgra(const ColorQuad& c) { return {c.blue, c.green, c.red, c.alpha}; }

// All four bytes equal. Inline, so that the fuzz targets, which are built
// without this support library, share it.
inline bool SamePixel(const ColorQuad& a, const ColorQuad& b) {
  return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}

// "(blue, green, red, alpha)", for failure messages.
std::string DescribePixel(const ColorQuad& pixel);

// Gives every pixel of image, at its present size, four random bytes
// (alpha included) that depend only on seed, column by column.
void FillRandomPixels(RasterImage& image, std::uint32_t seed);

// Resizes image to width x height; pixel (x, y) gets blue x, green y, red
// 100 and alpha 200, so a copied pixel tells where it came from.
void FillPositions(RasterImage& image, int width, int height);

// Empty when a and b have the same size and the same four bytes in every
// pixel; otherwise says where they first differ (sizes first, then the
// first pixel by column).
std::string FirstPixelDifference(const RasterImage& a, const RasterImage& b);

}  // namespace testing
}  // namespace korvel

#endif  // KORVELGRAPHLINE_TESTS_SUPPORT_IMAGE_FIXTURES_H_
