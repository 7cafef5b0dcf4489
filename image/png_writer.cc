// SPDX-License-Identifier: MIT
//
// EncodePng and SavePng: how a RasterImage becomes a PNG picture, and the
// row sources that hand its pixels to the encoder (png_writing.h).
//
// Pixels come from the column-major store a tile at a time (pixel_tiles.h),
// top row first. Indexed images map each pixel through one
// NearestIndexSearch, which answers what SaveBmp's indexed encoders answer.
// Truecolour images are first scanned for their colours; with at most 256
// they become palette pictures, each pixel looked up in a small hash table.
#include <cerrno>
#include <cstdint>
#include <vector>

#include "image/bmp_layout.h"
#include "image/bmp_writing.h"
#include "image/palette_search.h"
#include "image/pixel_store.h"
#include "image/pixel_tiles.h"
#include "image/png_writing.h"
#include "korvelgraphline/png.h"
#include "korvelgraphline/raster_image.h"

namespace korvel {
namespace {

constexpr int kMaxPaletteColors = 256;

// A truecolour pixel as the file keeps it, packed blue, green, red, alpha
// from the low byte up: 16 bits keep the top five bits of each channel (the
// colour a 5-6-5 BMP file of the image loads back as), 24 bits drop alpha,
// 32 bits keep all four bytes.
std::uint32_t KeptKey(int depth, const ColorQuad& p) {
  const std::uint32_t mask = depth == 16 ? 0xF8F8F8u : depth == 24 ? 0xFFFFFFu : 0xFFFFFFFFu;
  static_assert(sizeof(ColorQuad) == 4, "a pixel is its four bytes");
  return bmp::LoadLittleEndian<std::uint32_t>(reinterpret_cast<const std::uint8_t*>(&p)) & mask;
}

ColorQuad FromKey(std::uint32_t key) {
  return ColorQuad{static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
                   static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 24)};
}

// The distinct kept colours of an image while there are at most 256 of
// them, each with its palette index: an open-addressing table with room to
// spare, so that a lookup rarely probes more than one slot.
class FewColors {
 public:
  FewColors() {
    for (std::int16_t& index : indices_) index = kEmpty;
  }

  // Collects the colours of image; false as soon as there are more than 256.
  bool Collect(const RasterImage& image) {
    const int depth = image.BitDepth();
    std::uint32_t last = KeptKey(depth, image.ReadPixel(0, 0));
    if (!Add(last)) return false;
    for (int x = 0; x < image.Width(); ++x) {
      const ColorQuad* column = image.Store().Column(x);
      for (int y = 0; y < image.Height(); ++y) {
        const std::uint32_t key = KeptKey(depth, column[y]);
        if (key == last) continue;  // runs of one colour cost one compare
        if (!Add(key)) return false;
        last = key;
      }
    }
    return true;
  }

  int Count() const { return count_; }
  std::uint32_t Key(int index) const { return keys_[index]; }

  // The palette index of a key that Collect met.
  int IndexOf(std::uint32_t key) const { return indices_[Find(key)]; }

  // Gives the colours new indices: keysInOrder[i], which lists every
  // collected colour once, gets index i.
  void Reorder(const std::uint32_t* keysInOrder) {
    for (int i = 0; i < count_; ++i) {
      keys_[i] = keysInOrder[i];
      indices_[Find(keysInOrder[i])] = static_cast<std::int16_t>(i);
    }
  }

 private:
  static constexpr int kSlots = 1024;  // a power of two, four times 256
  static constexpr std::int16_t kEmpty = -1;

  // The slot holding key, or the empty slot where it would go.
  int Find(std::uint32_t key) const {
    int slot = static_cast<int>((key * 2654435761u) >> 22);  // top 10 bits
    while (indices_[slot] != kEmpty && slots_[slot] != key) slot = (slot + 1) & (kSlots - 1);
    return slot;
  }

  bool Add(std::uint32_t key) {
    const int slot = Find(key);
    if (indices_[slot] != kEmpty) return true;
    if (count_ == kMaxPaletteColors) return false;
    slots_[slot] = key;
    indices_[slot] = static_cast<std::int16_t>(count_);
    keys_[count_++] = key;
    return true;
  }

  std::uint32_t slots_[kSlots];
  std::int16_t indices_[kSlots];
  std::uint32_t keys_[kMaxPaletteColors];
  int count_ = 0;
};

// Rows of palette indices at bitsPerPixel bits, the index of each pixel
// given by indexOf(pixel).
template <typename IndexOf>
class IndexRows final : public png::RowSource {
 public:
  IndexRows(const RasterImage& image, int bitsPerPixel, IndexOf indexOf)
      : image_(image), bits_(bitsPerPixel), indexOf_(indexOf) {}

  void FillRows(int y, int count, std::uint8_t* out, std::size_t rowBytes) override {
    switch (bits_) {
      case 1:
        return Fill<1>(y, count, out, rowBytes);
      case 2:
        return Fill<2>(y, count, out, rowBytes);
      case 4:
        return Fill<4>(y, count, out, rowBytes);
      default:
        return Fill<8>(y, count, out, rowBytes);
    }
  }

 private:
  // A tile's run starts on a whole byte (tiles are a multiple of 8 columns
  // wide), so each byte is assembled from its pixels and stored once; a
  // partial last byte ends in zeros.
  template <int bits>
  void Fill(int y, int count, std::uint8_t* out, std::size_t rowBytes) {
    constexpr int kPerByte = 8 / bits;
    static_assert(tiles::kTileColumns % 8 == 0, "runs must start on whole bytes");
    tiles::StoreToRows<tiles::RowOrder::kDownward>(
        image_, y, count, rowBytes, out,
        [this](const ColorQuad* run, int pixels, std::uint8_t* row, int x0) {
          std::uint8_t* byte = row + x0 / kPerByte;
          for (int k = 0; k < pixels; k += kPerByte) {
            unsigned packed = 0;
            for (int j = 0; j < kPerByte; ++j) {
              packed <<= bits;
              if (k + j < pixels) packed |= indexOf_(run[k + j]);
            }
            *byte++ = static_cast<std::uint8_t>(packed);
          }
        });
  }

  const RasterImage& image_;
  const int bits_;
  IndexOf indexOf_;
};

template <typename IndexOf>
IndexRows<IndexOf> MakeIndexRows(const RasterImage& image, int bitsPerPixel, IndexOf indexOf) {
  return IndexRows<IndexOf>(image, bitsPerPixel, indexOf);
}

// Rows of red, green, blue (and alpha at 32 bits) bytes of the kept colours.
class TrueColorRows final : public png::RowSource {
 public:
  explicit TrueColorRows(const RasterImage& image) : image_(image) {}

  void FillRows(int y, int count, std::uint8_t* out, std::size_t rowBytes) override {
    const int depth = image_.BitDepth();
    const int channels = depth == 32 ? 4 : 3;
    tiles::StoreToRows<tiles::RowOrder::kDownward>(
        image_, y, count, rowBytes, out,
        tiles::EachPixel([depth, channels](const ColorQuad& p, std::uint8_t* row, int x) {
          const ColorQuad kept = FromKey(KeptKey(depth, p));
          std::uint8_t* at = row + channels * x;
          at[0] = kept.red;
          at[1] = kept.green;
          at[2] = kept.blue;
          if (channels == 4) at[3] = kept.alpha;
        }));
  }

 private:
  const RasterImage& image_;
};

// The resolution is written when the image has one; an unset field beside
// a set one is written as the default, as SaveBmp writes it.
void SetResolution(const RasterImage& image, png::Picture& picture) {
  const int horizontal = image.HorizontalPixelsPerMetre();
  const int vertical = image.VerticalPixelsPerMetre();
  if (horizontal == 0 && vertical == 0) return;
  picture.horizontalPpm = horizontal != 0 ? horizontal : bmp::kDefaultPixelsPerMetre;
  picture.verticalPpm = vertical != 0 ? vertical : bmp::kDefaultPixelsPerMetre;
}

// An indexed image: its own table, each pixel's nearest entry.
png::EncodeResult EncodeIndexed(const RasterImage& image, png::Picture& picture,
                                std::vector<std::uint8_t>& out) {
  ColorQuad table[256];
  CopyColorTable(image, table);
  NearestIndexSearch search(table, image.ColorCount());
  picture.format = png::RowFormat::kIndexed;
  picture.bitDepth = image.BitDepth();
  picture.palette = table;
  picture.paletteSize = image.ColorCount();
  auto rows = MakeIndexRows(image, picture.bitDepth,
                            [&search](const ColorQuad& p) -> unsigned { return search.Find(p); });
  return png::EncodePicture(picture, rows, out);
}

// A truecolour image of at most 256 colours. At 32 bits the translucent
// colours come first, so that the transparency table stops after them.
png::EncodeResult EncodeFewColors(const RasterImage& image, FewColors& colors,
                                  png::Picture& picture, std::vector<std::uint8_t>& out) {
  const int depth = image.BitDepth();
  if (depth == 32) {
    std::uint32_t order[kMaxPaletteColors];
    int placed = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < colors.Count(); ++i) {
        const bool opaque = colors.Key(i) >> 24 == 255;
        if (opaque == (pass == 1)) order[placed++] = colors.Key(i);
      }
    }
    colors.Reorder(order);
  }
  ColorQuad palette[kMaxPaletteColors];
  for (int i = 0; i < colors.Count(); ++i) palette[i] = FromKey(colors.Key(i));
  picture.format = png::RowFormat::kIndexed;
  picture.bitDepth = png::IndexBitDepth(colors.Count());
  picture.palette = palette;
  picture.paletteSize = colors.Count();
  picture.paletteAlpha = depth == 32;
  // Runs of one colour are answered from the last lookup.
  std::uint32_t lastKey = colors.Key(0);
  unsigned lastIndex = static_cast<unsigned>(colors.IndexOf(lastKey));
  auto rows = MakeIndexRows(image, picture.bitDepth, [&](const ColorQuad& p) -> unsigned {
    const std::uint32_t key = KeptKey(depth, p);
    if (key != lastKey) {
      lastKey = key;
      lastIndex = static_cast<unsigned>(colors.IndexOf(key));
    }
    return lastIndex;
  });
  return png::EncodePicture(picture, rows, out);
}

png::EncodeResult EncodeImage(const RasterImage& image, std::vector<std::uint8_t>& out) {
  png::Picture picture;
  picture.width = image.Width();
  picture.height = image.Height();
  SetResolution(image, picture);
  if (bmp::IsIndexedDepth(image.BitDepth())) return EncodeIndexed(image, picture, out);

  FewColors colors;
  if (colors.Collect(image)) return EncodeFewColors(image, colors, picture, out);
  picture.format = image.BitDepth() == 32 ? png::RowFormat::kRgba : png::RowFormat::kRgb;
  TrueColorRows rows(image);
  return png::EncodePicture(picture, rows, out);
}

}  // namespace

PngResult EncodePng(const RasterImage& image, std::vector<std::uint8_t>& out) {
  std::vector<std::uint8_t> encoded;
  switch (EncodeImage(image, encoded)) {
    case png::EncodeResult::kOk:
      out.swap(encoded);
      return PngResult{};
    case png::EncodeResult::kNoMemory:
      return PngResult{PngStatus::kNoMemory, 0};
    default:
      return PngResult{PngStatus::kTooLarge, 0};
  }
}

PngResult SavePng(const RasterImage& image, const char* path) {
  if (path == nullptr) return PngResult{PngStatus::kCannotWrite, EINVAL};
  std::vector<std::uint8_t> file;
  const PngResult encoded = EncodePng(image, file);
  if (!encoded.Ok()) return encoded;
  errno = 0;
  if (!WriteWholeFile(path, file.data(), file.size())) {
    return PngResult{PngStatus::kCannotWrite, errno != 0 ? errno : EIO};
  }
  return PngResult{};
}

}  // namespace korvel
