// SPDX-License-Identifier: MIT
//
// The BMP row codecs (bmp_rows.h) and the per-row API built on them.
//
// Encoders fill file rows from the column-major store tile by tile
// (pixel_tiles.h), or at 24 bits straight from the store through the
// variants of truecolor_kernels.h; decoders spread file rows back into
// the store the same ways.
#include "image/bmp_rows.h"

#include <array>
#include <cstdint>

#include "image/bmp_layout.h"
#include "image/pixel_store.h"
#include "image/pixel_tiles.h"
#include "image/truecolor_kernels.h"

namespace korvel {
namespace bmp {
namespace {

std::uint16_t Word565(const ColorQuad& pixel) {
  return static_cast<std::uint16_t>(((pixel.red >> 3) << 11) + ((pixel.green >> 2) << 5) +
                                    (pixel.blue >> 3));
}

// Packs the index of each pixel's nearest table entry, 8 / bitsPerPixel to
// a byte with the leftmost pixel in the highest bits. A byte is started by
// its first pixel, so a partial last byte ends in zeros. The indices are
// added into the byte: an index too wide for the depth (EncodeRow4 on an
// 8-bit image) carries into its neighbour, as the per-row encoders always
// did.
template <int bitsPerPixel>
void EncodeIndexedRows(const RasterImage& image, NearestIndexSearch& search, int yFirst, int rows,
                       std::size_t rowBytes, std::uint8_t* out) {
  constexpr int kPerByte = 8 / bitsPerPixel;
  tiles::StoreToRows(image, yFirst, rows, rowBytes, out,
                     tiles::EachPixel([&search](const ColorQuad& p, std::uint8_t* row, int x) {
                       const int shift = (kPerByte - 1 - x % kPerByte) * bitsPerPixel;
                       std::uint8_t& byte = row[x / kPerByte];
                       const unsigned kept = x % kPerByte == 0 ? 0u : byte;
                       byte = static_cast<std::uint8_t>(kept + (search.Find(p) << shift));
                     }));
}

}  // namespace

void EncodeRows(const RasterImage& image, int depth, NearestIndexSearch& search, int yFirst,
                int rows, std::size_t rowBytes, std::uint8_t* out) {
  switch (depth) {
    case 32:
      tiles::StoreToRows(image, yFirst, rows, rowBytes, out,
                         tiles::EachPixel([](const ColorQuad& p, std::uint8_t* row, int x) {
                           std::uint8_t* at = row + 4 * x;
                           at[0] = p.blue;
                           at[1] = p.green;
                           at[2] = p.red;
                           at[3] = p.alpha;
                         }));
      return;
    case 24:
      // Straight from the store, eight columns at a time: in blocks of at
      // most 128 rows their segments stay in the cache.
      FastestTrueColorKernels().encodeRows24(image, yFirst, rows, rowBytes, out);
      return;
    case 16:
      tiles::StoreToRows(image, yFirst, rows, rowBytes, out,
                         tiles::EachPixel([](const ColorQuad& p, std::uint8_t* row, int x) {
                           StoreLittleEndian(row + 2 * x, Word565(p));
                         }));
      return;
    case 8:
      EncodeIndexedRows<8>(image, search, yFirst, rows, rowBytes, out);
      return;
    case 4:
      EncodeIndexedRows<4>(image, search, yFirst, rows, rowBytes, out);
      return;
    default:
      EncodeIndexedRows<1>(image, search, yFirst, rows, rowBytes, out);
      return;
  }
}

namespace {

void DecodeRows32(RasterImage& image, const std::uint8_t* in, int yFirst, int rows,
                  std::size_t rowBytes) {
  tiles::RowsToStore(image, in, yFirst, rows, rowBytes, image.Width(),
                     [](const std::uint8_t* row, int x, ColorQuad& pixel) {
                       const std::uint8_t* p = row + 4 * x;
                       pixel = ColorQuad{p[0], p[1], p[2], p[3]};
                     });
}

// Indexed rows: every byte value maps to its table entry, or to white where
// the table has no such entry, as PaletteEntry answers.
template <int bitsPerPixel>
void DecodeIndexedRows(RasterImage& image, const std::uint8_t* in, int yFirst, int rows,
                       std::size_t rowBytes) {
  std::array<ColorQuad, 256> entries;
  for (int i = 0; i < 256; ++i) entries[i] = image.PaletteEntry(i);
  constexpr int kPerByte = 8 / bitsPerPixel;
  constexpr unsigned kMask = (1u << bitsPerPixel) - 1;
  tiles::RowsToStore(image, in, yFirst, rows, rowBytes, image.Width(),
                     [&entries](const std::uint8_t* row, int x, ColorQuad& pixel) {
                       const int shift = (kPerByte - 1 - x % kPerByte) * bitsPerPixel;
                       pixel = entries[(row[x / kPerByte] >> shift) & kMask];
                     });
}

}  // namespace

void DecodeRows(RasterImage& image, int depth, const std::uint8_t* in, int yFirst, int rows,
                std::size_t rowBytes) {
  switch (depth) {
    case 32:
      DecodeRows32(image, in, yFirst, rows, rowBytes);
      break;
    case 24:
      FastestTrueColorKernels().decodeRows24(image, in, yFirst, rows, rowBytes);
      break;
    case 8:
      DecodeIndexedRows<8>(image, in, yFirst, rows, rowBytes);
      break;
    case 4:
      DecodeIndexedRows<4>(image, in, yFirst, rows, rowBytes);
      break;
    case 1:
      DecodeIndexedRows<1>(image, in, yFirst, rows, rowBytes);
      break;
    default:
      break;
  }
}

}  // namespace bmp

namespace {

// True when row y exists and a row of size bytes holds the image's width at
// bytesPerPixel / pixelsPerByte bytes a pixel.
bool RowHolds(const RasterImage& image, const std::uint8_t* row, int size, int y, int bytesPerPixel,
              int pixelsPerByte) {
  return row != nullptr && y >= 0 && y < image.Height() &&
         std::int64_t{image.Width()} * bytesPerPixel <= std::int64_t{size} * pixelsPerByte;
}

// Runs the encoder of depth on row y alone: the per-row encoders and the
// block writer share every byte format. Indexed depths search the image's
// own table (none at a depth without one: every index is then 0).
bool EncodeOneRow(const RasterImage& image, int depth, std::uint8_t* buffer, int size, int y) {
  const std::int64_t needed = (std::int64_t{image.Width()} * depth + 7) / 8;
  if (buffer == nullptr || y < 0 || y >= image.Height() || needed > size) return false;
  ColorQuad table[256];
  const bool indexed = bmp::IsIndexedDepth(image.BitDepth());
  if (indexed) CopyColorTable(image, table);
  NearestIndexSearch search(indexed ? table : nullptr, indexed ? image.ColorCount() : 0);
  bmp::EncodeRows(image, depth, search, y, 1, 0, buffer);
  return true;
}

}  // namespace

bool RasterImage::EncodeRow32(std::uint8_t* buffer, int size, int y) {
  return EncodeOneRow(*this, 32, buffer, size, y);
}

bool RasterImage::EncodeRow24(std::uint8_t* buffer, int size, int y) {
  return EncodeOneRow(*this, 24, buffer, size, y);
}

bool RasterImage::EncodeRow8(std::uint8_t* buffer, int size, int y) {
  return EncodeOneRow(*this, 8, buffer, size, y);
}

bool RasterImage::EncodeRow4(std::uint8_t* buffer, int size, int y) {
  return EncodeOneRow(*this, 4, buffer, size, y);
}

bool RasterImage::EncodeRow1(std::uint8_t* buffer, int size, int y) {
  return EncodeOneRow(*this, 1, buffer, size, y);
}

bool RasterImage::DecodeRow32(const std::uint8_t* row, int size, int y) {
  if (!RowHolds(*this, row, size, y, 4, 1)) return false;
  bmp::DecodeRows(*this, 32, row, y, 1, 0);
  return true;
}

bool RasterImage::DecodeRow24(const std::uint8_t* row, int size, int y) {
  if (!RowHolds(*this, row, size, y, 3, 1)) return false;
  // The file decoders write whole pixels; a row decoded into an image keeps
  // the alpha its pixels had.
  for (int x = 0; x < Width(); ++x) {
    ColorQuad& pixel = store_.Column(x)[y];
    const std::uint8_t alpha = pixel.alpha;
    pixel = PixelOfBgr(row + 3 * static_cast<std::size_t>(x));
    pixel.alpha = alpha;
  }
  return true;
}

bool RasterImage::DecodeRow8(const std::uint8_t* row, int size, int y) {
  if (!RowHolds(*this, row, size, y, 1, 1)) return false;
  bmp::DecodeRows(*this, 8, row, y, 1, 0);
  return true;
}

bool RasterImage::DecodeRow4(const std::uint8_t* row, int size, int y) {
  if (!RowHolds(*this, row, size, y, 1, 2)) return false;
  bmp::DecodeRows(*this, 4, row, y, 1, 0);
  return true;
}

bool RasterImage::DecodeRow1(const std::uint8_t* row, int size, int y) {
  if (!RowHolds(*this, row, size, y, 1, 8)) return false;
  bmp::DecodeRows(*this, 1, row, y, 1, 0);
  return true;
}

}  // namespace korvel
