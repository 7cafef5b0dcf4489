// SPDX-License-Identifier: MIT
//
// RasterImage: construction, pixel and colour-table access, size and
// resolution. Depth changes live in palette.cc, files in bmp_*.cc.
#include "korvelgraphline/raster_image.h"

#include "image/pixel_store.h"
#include "korvelgraphline/file_formats.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

namespace korvel {
namespace {

constexpr double kInchesPerMetre = 39.37007874015748;
constexpr double kMetresPerInch = 0.0254;

int Clamp(int value, int extent) {
  if (value >= extent) value = extent - 1;
  if (value < 0) value = 0;
  return value;
}

// Truncates toward zero, saturating where the value does not fit an int.
int TruncateToInt(double value) {
  if (value >= 2147483647.0) return INT_MAX;
  if (value <= -2147483648.0) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

RasterImage::RasterImage()
    : depth_(24), store_(PixelStore::Filled(1, 1, kWhite)), horizontalPpm_(0), verticalPpm_(0) {}

RasterImage::~RasterImage() = default;

ColorQuad& RasterImage::PixelAt(int x, int y) {
  return store_.Column(Clamp(x, Width()))[Clamp(y, Height())];
}

ColorQuad RasterImage::ReadPixel(int x, int y) const {
  return store_.Column(Clamp(x, Width()))[Clamp(y, Height())];
}

bool RasterImage::PutPixel(int x, int y, ColorQuad color) {
  if (x < 0 || x >= Width() || y < 0 || y >= Height()) return false;
  store_.Column(x)[y] = color;
  return true;
}

int RasterImage::ColorCount() const {
  // 32-bit pixels carry 24 bits of colour.
  return IntegerPower(2, depth_ == 32 ? 24 : depth_);
}

ColorQuad RasterImage::PaletteEntry(int index) const {
  if (!HasPalette() || index < 0 || index >= ColorCount()) return kWhite;
  return palette_[index];
}

bool RasterImage::SetPaletteEntry(int index, ColorQuad color) {
  if (!HasPalette() || index < 0 || index >= ColorCount()) return false;
  palette_[index] = color;
  return true;
}

bool RasterImage::SetDimensions(int width, int height) {
  // Allocate first, release after: a failed request keeps the old image.
  PixelStore fresh = PixelStore::Filled(width, height, kWhite);
  if (fresh.Empty()) return false;
  store_ = std::move(fresh);
  return true;
}

void RasterImage::SetResolutionDpi(int horizontal, int vertical) {
  horizontalPpm_ = TruncateToInt(horizontal * kInchesPerMetre);
  verticalPpm_ = TruncateToInt(vertical * kInchesPerMetre);
}

int RasterImage::HorizontalDpi() {
  if (horizontalPpm_ == 0) horizontalPpm_ = kBmpDefaultPixelsPerMetre;
  return TruncateToInt(horizontalPpm_ * kMetresPerInch);
}

int RasterImage::VerticalDpi() {
  if (verticalPpm_ == 0) verticalPpm_ = kBmpDefaultPixelsPerMetre;
  return TruncateToInt(verticalPpm_ * kMetresPerInch);
}

int IntegerPower(int base, int exponent) {
  // Unsigned arithmetic wraps where signed would be undefined; squaring
  // gives the same wrapped product as repeated multiplication, in log time.
  std::uint32_t result = 1;
  std::uint32_t factor = static_cast<std::uint32_t>(base);
  for (unsigned remaining = exponent > 0 ? exponent : 0; remaining != 0; remaining >>= 1) {
    if (remaining & 1u) result *= factor;
    factor *= factor;
  }
  return static_cast<int>(result);
}

bool TypeSizesValid() {
  return CHAR_BIT == 8 && sizeof(std::uint8_t) == 1 && sizeof(std::uint16_t) * CHAR_BIT == 16 &&
         sizeof(std::uint32_t) * CHAR_BIT == 32;
}

}  // namespace korvel
