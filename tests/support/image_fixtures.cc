// SPDX-License-Identifier: MIT

#include "support/image_fixtures.h"

#include <random>
#include <sstream>

namespace korvel {
namespace testing {

std::string DescribePixel(const ColorQuad& pixel) {
  std::ostringstream text;
  // The bytes are widened to int, because std::uint8_t would be streamed as a character.
  text << "(" << int{pixel.blue} << ", " << int{pixel.green} << ", " << int{pixel.red} << ", "
       << int{pixel.alpha} << ")";
  return text.str();
}

void FillRandomPixels(RasterImage& image, std::uint32_t seed) {
  // x is the outer loop, so the same seed and size always give the same pixel at each position.
  std::mt19937 random(seed);
  for (int x = 0; x < image.Width(); ++x) {
    for (int y = 0; y < image.Height(); ++y) {
      // One 32-bit draw per pixel: the low byte becomes blue, then green and red, and the top byte
      // alpha.
      const std::uint32_t v = random();
      image.PutPixel(
          x, y,
          ColorQuad{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                    static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)});
    }
  }
}

void FillPositions(RasterImage& image, int width, int height) {
  image.SetDimensions(width, height);
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      image.PutPixel(
          x, y, ColorQuad{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 100, 200});
    }
  }
}

std::string FirstPixelDifference(const RasterImage& a, const RasterImage& b) {
  std::ostringstream text;
  if (a.Width() != b.Width() || a.Height() != b.Height()) {
    text << "size " << a.Width() << "x" << a.Height() << " vs " << b.Width() << "x" << b.Height();
    return text.str();
  }
  // The scan goes by column, in the same order FillRandomPixels uses.
  for (int x = 0; x < a.Width(); ++x) {
    for (int y = 0; y < a.Height(); ++y) {
      if (!SamePixel(a.ReadPixel(x, y), b.ReadPixel(x, y))) {
        text << "pixel (" << x << ", " << y << ") " << DescribePixel(a.ReadPixel(x, y)) << " vs "
             << DescribePixel(b.ReadPixel(x, y));
        return text.str();
      }
    }
  }
  // Reaching here means no difference was found, and text is still empty.
  return text.str();
}

}  // namespace testing
}  // namespace korvel
