// SPDX-License-Identifier: MIT
//
// The BMP encoder: EncodeBmp into memory, SaveBmp into a file.
//
// One BmpEncoding serves both: it puts the headers and the colour table or
// masks, then any run of file rows. EncodeBmp fills the caller's memory;
// SaveBmp encodes a small file whole and a large one in blocks of whole
// rows, written with one call per block (rows a multiple of 512 bytes
// long are encoded a cache line apart and gathered from there). Rows are
// always encoded in blocks of at most 128, by the row encoders of
// bmp_rows.h. Indexed images map
// their pixels through one NearestIndexSearch for the whole save, which
// gives the indices of the plain table scan of NearestPaletteIndex.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "image/bmp_layout.h"
#include "image/bmp_rows.h"
#include "image/bmp_writing.h"
#include "image/palette_search.h"
#include "image/pixel_store.h"
#include "image/pixel_tiles.h"
#include "korvelgraphline/bmp_codec.h"
#include "korvelgraphline/bmp_format.h"
#include "korvelgraphline/raster_image.h"

namespace korvel {
namespace {

constexpr std::uint64_t kWholeFileBytes = 4u << 20;

// The encoders write only the pixel bytes of a row: the padding up to the
// next 4-byte boundary is set to zero here. The rows are stride bytes apart.
void ClearRowPadding(std::uint8_t* rows, int count, std::size_t stride, std::size_t rowBytes,
                     std::size_t pixelBytes) {
  if (pixelBytes == rowBytes) return;
  for (int r = 0; r < count; ++r, rows += stride) {
    std::memset(rows + pixelBytes, 0, rowBytes - pixelBytes);
  }
}

// The distance between rows in SaveBmp's block. Rows a multiple of 512
// bytes apart fall into at most eight of the first-level cache's 64 sets
// (rows a multiple of 4096 bytes apart into one), and the encoders, which
// write a few bytes of every row of a block before moving on to the next
// columns, would evict their own rows; such rows are encoded a cache line
// further apart, which spreads them over every set, and gathered into the
// file from there.
std::size_t BlockStride(std::size_t rowBytes) {
  return rowBytes % 512 == 0 ? rowBytes + 64 : rowBytes;
}

// One encoding of an image as a BMP file: the layout of its rows and the
// colour table its pixels are mapped to, a copy of the image's own.
class BmpEncoding {
 public:
  explicit BmpEncoding(const RasterImage& image)
      : image_(image),
        rowBytes_(bmp::RowBytes(image.Width(), image.BitDepth())),
        pixelBytes_((static_cast<std::size_t>(image.Width()) * image.BitDepth() + 7) / 8),
        table_(TableOf(image)),
        search_(table_, table_ != nullptr ? image.ColorCount() : 0) {}

  std::size_t RowBytes() const { return rowBytes_; }
  std::size_t PrefixBytes() const { return bmp::kHeaderBytes + bmp::TableBytes(image_.BitDepth()); }

  // Stores the headers, then the colour table or the masks, at out; returns
  // the position after them.
  std::uint8_t* PutPrefix(std::uint8_t* out) const;

  // Encodes `count` file rows at out, stride bytes apart, starting `done`
  // rows from the bottom, padding included.
  void PutRows(int done, int count, std::size_t stride, std::uint8_t* out) {
    bmp::EncodeRows(image_, image_.BitDepth(), search_, image_.Height() - 1 - done, count, stride,
                    out);
    ClearRowPadding(out, count, stride, rowBytes_, pixelBytes_);
  }

 private:
  const ColorQuad* TableOf(const RasterImage& image) {
    if (!bmp::IsIndexedDepth(image.BitDepth())) return nullptr;
    CopyColorTable(image, tableCopy_);
    return tableCopy_;
  }

  const RasterImage& image_;
  const std::size_t rowBytes_;
  const std::size_t pixelBytes_;
  ColorQuad tableCopy_[256];
  const ColorQuad* const table_;  // null at depths without a table
  NearestIndexSearch search_;
};

std::uint8_t* BmpEncoding::PutPrefix(std::uint8_t* out) const {
  const int depth = image_.BitDepth();
  out = PutBmpHeaders(image_.Width(), image_.Height(), depth, image_.HorizontalPixelsPerMetre(),
                      image_.VerticalPixelsPerMetre(), out);
  if (depth == 16) {
    for (std::uint32_t mask : bmp::kMasks565) {
      bmp::StoreLittleEndian(out, mask);
      out += sizeof mask;
    }
  } else if (table_ != nullptr) {
    for (int i = 0; i < image_.ColorCount(); ++i) {
      *out++ = table_[i].blue;
      *out++ = table_[i].green;
      *out++ = table_[i].red;
      *out++ = table_[i].alpha;
    }
  }
  return out;
}

// Writes the whole file at out, which holds EncodedBmpSize(image) bytes,
// a block of rows at a time so that each block's columns stay in the cache.
void EncodeWholeFile(const RasterImage& image, std::uint8_t* out) {
  BmpEncoding encoding(image);
  std::uint8_t* rows = encoding.PutPrefix(out);
  const int height = image.Height();
  const int blockRows = tiles::BlockRows(encoding.RowBytes(), height);
  for (int done = 0; done < height; done += blockRows) {
    encoding.PutRows(done, std::min(blockRows, height - done), encoding.RowBytes(),
                     rows + done * encoding.RowBytes());
  }
}

}  // namespace

std::uint64_t BmpFileBytes(int width, int height, int depth) {
  return bmp::kHeaderBytes + bmp::TableBytes(depth) +
         bmp::RowBytes(width, depth) * static_cast<std::uint64_t>(height);
}

std::uint8_t* PutBmpHeaders(int width, int height, int depth, int horizontalPpm, int verticalPpm,
                            std::uint8_t* out) {
  auto put = [&out](auto field) {
    bmp::StoreLittleEndian(out, field);
    out += sizeof field;
  };

  BitmapFileHeader file;
  file.bfSize = static_cast<std::uint32_t>(BmpFileBytes(width, height, depth));
  file.bfOffBits = static_cast<std::uint32_t>(bmp::kHeaderBytes + bmp::TableBytes(depth));
  bmp::VisitFileHeaderFields(file, put);

  BitmapInfoHeader info;
  info.biSize = bmp::kInfoHeaderBytes;
  info.biWidth = width;
  info.biHeight = height;
  info.biBitCount = static_cast<std::uint16_t>(depth);
  info.biCompression = depth == 16 ? bmp::kCompressionBitfields : bmp::kCompressionNone;
  info.biSizeImage = static_cast<std::uint32_t>(bmp::RowBytes(width, depth) * height);
  // A resolution that is not set is written as the default, not as 0.
  if (horizontalPpm != 0) info.biXPelsPerMeter = horizontalPpm;
  if (verticalPpm != 0) info.biYPelsPerMeter = verticalPpm;
  bmp::VisitInfoHeaderFields(info, put);
  return out;
}

std::uint64_t EncodedBmpSize(const RasterImage& image) {
  return BmpFileBytes(image.Width(), image.Height(), image.BitDepth());
}

bool EncodeBmp(const RasterImage& image, std::uint8_t* buffer, std::size_t capacity) {
  const std::uint64_t fileBytes = EncodedBmpSize(image);
  if (!TypeSizesValid() || buffer == nullptr || fileBytes > UINT32_MAX || fileBytes > capacity) {
    return false;
  }
  EncodeWholeFile(image, buffer);
  return true;
}

bool EncodeBmp(const RasterImage& image, std::vector<std::uint8_t>& out) {
  const std::uint64_t fileBytes = EncodedBmpSize(image);
  if (!TypeSizesValid() || fileBytes > UINT32_MAX) return false;
  std::vector<std::uint8_t> encoded;
  try {
    encoded.resize(static_cast<std::size_t>(fileBytes));
  } catch (const std::bad_alloc&) {
    return false;
  }
  EncodeWholeFile(image, encoded.data());
  out.swap(encoded);
  return true;
}

bool RasterImage::SaveBmp(const char* path) {
  if (!TypeSizesValid() || path == nullptr) return false;
  const std::uint64_t fileBytes = EncodedBmpSize(*this);
  if (fileBytes > UINT32_MAX) return false;  // bfSize could not say it

  // Files up to kWholeFileBytes are encoded whole and written in one call.
  // Larger files stream out in blocks of rows, through a block that stays
  // in the cache. Either way the file is replaced whole or not at all
  // (file_replacement.h).
  if (fileBytes <= kWholeFileBytes) {
    std::unique_ptr<std::uint8_t[]> file(new (std::nothrow) std::uint8_t[fileBytes]);
    if (!file) return false;
    EncodeWholeFile(*this, file.get());
    return WriteWholeFile(path, file.get(), fileBytes);
  }

  BmpEncoding encoding(*this);
  const std::size_t rowBytes = encoding.RowBytes();
  const std::size_t stride = BlockStride(rowBytes);
  const int height = Height();
  const int blockRows = tiles::BlockRows(rowBytes, height);
  std::unique_ptr<std::uint8_t[]> block(
      new (std::nothrow) std::uint8_t[encoding.PrefixBytes() + blockRows * stride]);
  if (!block) return false;
  FileReplacement file;
  if (!file.Open(path)) return false;
  file.Reserve(fileBytes);
  std::uint8_t* rows = encoding.PutPrefix(block.get());
  if (stride != rowBytes && !file.Write(block.get(), rows - block.get())) return false;
  for (int done = 0; done < height;) {
    const int count = std::min(blockRows, height - done);
    encoding.PutRows(done, count, stride, rows);
    if (stride != rowBytes) {
      if (!file.WriteRuns(rows, rowBytes, stride, count)) return false;
    } else {
      const std::size_t length = static_cast<std::size_t>(rows - block.get()) + count * rowBytes;
      if (!file.Write(block.get(), length)) return false;
    }
    rows = block.get();  // later blocks hold rows only
    done += count;
  }
  return file.Commit();
}

}  // namespace korvel
