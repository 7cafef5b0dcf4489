// SPDX-License-Identifier: MIT
//
// DecodePng and LoadPng: PNG files into a RasterImage, through libspng.
//
// libspng checks the file (signature, chunk order and CRCs, the zlib stream
// and its checksum) and hands over the rows in the file's own layout. This
// reader decides which image holds those pixels exactly, refuses files that
// no image holds, and unpacks the rows into the column-major store in
// blocks, top row first (pixel_tiles.h). Limits are set before libspng
// reads the header, so that nothing is allocated for a file beyond them.
#include <spng.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "image/pixel_store.h"
#include "image/pixel_tiles.h"
#include "image/unique_file.h"
#include "korvelgraphline/png.h"
#include "korvelgraphline/raster_image.h"

namespace korvel {
namespace {

// The largest picture a file may ask for: 2^28 pixels are 1 GiB in memory,
// the same limit as LoadBmp's.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;
// Ancillary chunks (text, profiles) are held while the file is read: the
// decompressed data of one may take 16 MiB, all of them 64 MiB. libspng
// itself allows 1000 of them.
constexpr std::size_t kMaxChunkBytes = std::size_t{16} << 20;
constexpr std::size_t kMaxChunkCacheBytes = std::size_t{64} << 20;

constexpr std::uint8_t kSignature[8] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};

struct ContextFree {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

// A file read through stdio: the cause of a failed read, and the first
// bytes, which tell whether a file that ends early is a PNG file at all.
struct FileInput {
  std::FILE* file = nullptr;
  int error = 0;
  std::uint8_t start[8] = {};
  std::size_t delivered = 0;

  bool StartsLikePng() const {
    return delivered >= sizeof start && std::memcmp(start, kSignature, sizeof start) == 0;
  }
};

int ReadFromFile(spng_ctx*, void* user, void* destination, std::size_t length) {
  FileInput& input = *static_cast<FileInput*>(user);
  const std::size_t got = std::fread(destination, 1, length, input.file);
  if (input.delivered < sizeof input.start) {
    const std::size_t keep = std::min(got, sizeof input.start - input.delivered);
    std::memcpy(input.start + input.delivered, destination, keep);
  }
  input.delivered += got;
  if (got == length) return 0;
  if (std::ferror(input.file)) {
    input.error = errno != 0 ? errno : EIO;
    return SPNG_IO_ERROR;
  }
  return SPNG_IO_EOF;
}

// A refused file leaves the image 1 x 1 at 1 bit with one white pixel, as
// LoadBmp leaves one; the resolution stays as it was.
PngResult Refused(RasterImage& image, PngStatus status, int errorNumber = 0) {
  image.SetDimensions(1, 1);
  image.ChangeBitDepth(1);
  return PngResult{status, errorNumber};
}

// Sample x of a row of `bits`-bit samples (1, 2, 4 or 8), the leftmost in
// the highest bits of its byte.
unsigned SampleAt(const std::uint8_t* row, int x, int bits) {
  if (bits == 8) return row[x];
  const int bit = x * bits;
  return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// One DecodePng or LoadPng: the context, the file's chunks as libspng gives
// them, and the image they go into.
class PngLoad {
 public:
  PngLoad(RasterImage& image, spng_ctx* context, const FileInput* file)
      : image_(image), context_(context), file_(file) {}

  // Reads the file from the source the context was given, which gave
  // sourceError (0 when it was set).
  PngResult Run(int sourceError);

 private:
  PngResult Refuse(PngStatus status, int errorNumber = 0) {
    return Refused(image_, status, errorNumber);
  }
  // The result for an error libspng reported.
  PngResult Refuse(int spngError);

  PngStatus CheckHeader() const;
  bool PrepareImage();
  void PreparePalette(int alphaEntries);
  void PrepareKey();
  int DecodeRows();
  void DecodeBlock(const std::uint8_t* rows, int yFirst, int count, std::size_t rowBytes);
  void TakeResolution();

  RasterImage& image_;
  spng_ctx* context_;
  const FileInput* file_;
  spng_ihdr ihdr_{};
  spng_trns trns_{};
  bool transparency_ = false;  // a tRNS chunk: the image is 32-bit
  // Palette files: every index's pixel; indices from paletteSize_ on are
  // not in the file's palette.
  ColorQuad entries_[256] = {};
  int paletteSize_ = 0;
  bool badIndex_ = false;
  // Gray and RGB files with a tRNS chunk: the transparent colour, as it is
  // stored (gray: a sample of the file's bit depth).
  unsigned keyRed_ = 0, keyGreen_ = 0, keyBlue_ = 0;
};

PngResult PngLoad::Refuse(int spngError) {
  if (spngError == SPNG_IO_ERROR && file_ != nullptr && file_->error != 0) {
    return Refuse(PngStatus::kCannotRead, file_->error);
  }
  if (file_ != nullptr && !file_->StartsLikePng()) return Refuse(PngStatus::kNotPng);
  switch (spngError) {
    case SPNG_IO_EOF:
      return Refuse(PngStatus::kTruncated);
    case SPNG_ESIGNATURE:
      return Refuse(PngStatus::kNotPng);
    case SPNG_EMEM:
      return Refuse(PngStatus::kNoMemory);
    case SPNG_EUSER_WIDTH:
    case SPNG_EUSER_HEIGHT:
    case SPNG_ECHUNK_LIMITS:
      return Refuse(PngStatus::kTooLarge);
    default:
      return Refuse(PngStatus::kCorrupt);
  }
}

// What the header asks for that no image gives exactly, or that is beyond
// the limits.
PngStatus PngLoad::CheckHeader() const {
  if (ihdr_.bit_depth == 16) return PngStatus::kSixteenBit;
  if (ihdr_.interlace_method != SPNG_INTERLACE_NONE) return PngStatus::kInterlaced;
  if (std::uint64_t{ihdr_.width} * ihdr_.height > kMaxPixels) return PngStatus::kTooLarge;
  return PngStatus::kOk;
}

// Every index's pixel: the palette entry, with the alpha of the
// transparency table (255 past its end) when the image is 32-bit, and 0 as
// in a colour table otherwise.
void PngLoad::PreparePalette(int alphaEntries) {
  spng_plte plte{};
  spng_get_plte(context_, &plte);  // a palette file without one is refused earlier
  paletteSize_ = static_cast<int>(plte.n_entries);
  for (int i = 0; i < paletteSize_; ++i) {
    const spng_plte_entry& entry = plte.entries[i];
    std::uint8_t alpha = 0;
    if (transparency_) alpha = i < alphaEntries ? trns_.type3_alpha[i] : 255;
    entries_[i] = ColorQuad{entry.blue, entry.green, entry.red, alpha};
  }
}

void PngLoad::PrepareKey() {
  if (ihdr_.color_type == SPNG_COLOR_TYPE_GRAYSCALE) {
    keyRed_ = keyGreen_ = keyBlue_ = trns_.gray;
  } else {
    keyRed_ = trns_.red;
    keyGreen_ = trns_.green;
    keyBlue_ = trns_.blue;
  }
}

// Depth, colour table and size of the image for the file's pixels: palette
// files without transparency become indexed images, gray and RGB files
// 24-bit images, everything with alpha 32-bit images. False without memory.
bool PngLoad::PrepareImage() {
  const int colorType = ihdr_.color_type;
  transparency_ = spng_get_trns(context_, &trns_) == 0;
  const bool alpha = transparency_ || colorType == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                     colorType == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (colorType == SPNG_COLOR_TYPE_INDEXED) PreparePalette(static_cast<int>(trns_.n_type3_entries));
  if (transparency_ && colorType != SPNG_COLOR_TYPE_INDEXED) PrepareKey();

  if (colorType == SPNG_COLOR_TYPE_INDEXED && !transparency_) {
    const int depth = paletteSize_ <= 2 ? 1 : paletteSize_ <= 16 ? 4 : 8;
    if (!image_.ChangeBitDepth(depth)) return false;
    for (int i = 0; i < image_.ColorCount(); ++i) {
      image_.SetPaletteEntry(i, i < paletteSize_ ? entries_[i] : kWhite);
    }
  } else if (!image_.ChangeBitDepth(alpha ? 32 : 24)) {
    return false;
  }
  return image_.SetDimensions(static_cast<int>(ihdr_.width), static_cast<int>(ihdr_.height));
}

// Unpacks `count` rows, rowBytes apart, into image rows yFirst, yFirst + 1,
// ... An index beyond the palette is noted in badIndex_.
void PngLoad::DecodeBlock(const std::uint8_t* rows, int yFirst, int count, std::size_t rowBytes) {
  const int bits = ihdr_.bit_depth;
  const int width = image_.Width();
  auto decode = [&](auto pixelAt) {
    tiles::RowsToStore<tiles::RowOrder::kDownward>(image_, rows, yFirst, count, rowBytes, width,
                                                   pixelAt);
  };
  const std::uint8_t opaque = transparency_ ? 255 : 0;  // a 24-bit image keeps alpha 0
  switch (ihdr_.color_type) {
    case SPNG_COLOR_TYPE_INDEXED:
      decode([&](const std::uint8_t* row, int x, ColorQuad& pixel) {
        const unsigned index = SampleAt(row, x, bits);
        if (index >= static_cast<unsigned>(paletteSize_)) badIndex_ = true;
        pixel = entries_[index];
      });
      return;
    case SPNG_COLOR_TYPE_GRAYSCALE: {
      const unsigned scale = 255 / ((1u << bits) - 1);  // 255, 85, 17 or 1
      decode([&](const std::uint8_t* row, int x, ColorQuad& pixel) {
        const unsigned sample = SampleAt(row, x, bits);
        const auto level = static_cast<std::uint8_t>(sample * scale);
        const bool clear = transparency_ && sample == keyRed_;
        pixel = ColorQuad{level, level, level, clear ? std::uint8_t{0} : opaque};
      });
      return;
    }
    case SPNG_COLOR_TYPE_TRUECOLOR:
      decode([&](const std::uint8_t* row, int x, ColorQuad& pixel) {
        const std::uint8_t* p = row + 3 * x;
        const bool clear =
            transparency_ && p[0] == keyRed_ && p[1] == keyGreen_ && p[2] == keyBlue_;
        pixel = ColorQuad{p[2], p[1], p[0], clear ? std::uint8_t{0} : opaque};
      });
      return;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
      decode([](const std::uint8_t* row, int x, ColorQuad& pixel) {
        const std::uint8_t* p = row + 2 * x;
        pixel = ColorQuad{p[0], p[0], p[0], p[1]};
      });
      return;
    default:  // RGBA
      decode([](const std::uint8_t* row, int x, ColorQuad& pixel) {
        const std::uint8_t* p = row + 4 * x;
        pixel = ColorQuad{p[2], p[1], p[0], p[3]};
      });
      return;
  }
}

// Reads the rows in blocks and unpacks each block. Returns 0 or libspng's
// error; a bad palette index is reported as SPNG_EPLTE_IDX.
int PngLoad::DecodeRows() {
  std::size_t rowBytes = 0;
  int error = spng_decoded_image_size(context_, SPNG_FMT_PNG, &rowBytes);
  if (error) return error;
  rowBytes /= ihdr_.height;
  const int height = image_.Height();
  const int blockRows = tiles::BlockRows(rowBytes, height);
  std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[blockRows * rowBytes]);
  if (!block) return SPNG_EMEM;
  for (int y = 0; y < height; y += blockRows) {
    const int count = std::min(blockRows, height - y);
    for (int r = 0; r < count; ++r) {
      error = spng_decode_row(context_, block.get() + r * rowBytes, rowBytes);
      if (error && error != SPNG_EOI) return error;
    }
    DecodeBlock(block.get(), y, count, rowBytes);
    if (badIndex_) return SPNG_EPLTE_IDX;
  }
  return 0;
}

// A resolution in pixels per metre is taken; without one (or with only an
// aspect ratio) the image has none.
void PngLoad::TakeResolution() {
  spng_phys phys{};
  const bool metres = spng_get_phys(context_, &phys) == 0 && phys.unit_specifier == 1;
  image_.SetPixelsPerMetre(metres ? static_cast<int>(phys.ppu_x) : 0,
                           metres ? static_cast<int>(phys.ppu_y) : 0);
}

PngResult PngLoad::Run(int sourceError) {
  int error = sourceError;
  if (!error) error = spng_set_image_limits(context_, 1u << 28, 1u << 28);
  if (!error) error = spng_set_chunk_limits(context_, kMaxChunkBytes, kMaxChunkCacheBytes);
  if (!error) error = spng_set_crc_action(context_, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
  if (!error) error = spng_get_ihdr(context_, &ihdr_);
  if (error) return Refuse(error);

  const PngStatus unsupported = CheckHeader();
  if (unsupported != PngStatus::kOk) return Refuse(unsupported);
  // Reads the chunks before the pixel data and starts the row by row decoding.
  error = spng_decode_image(context_, nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE);
  if (error) return Refuse(error);
  if (!PrepareImage()) return Refuse(PngStatus::kNoMemory);
  error = DecodeRows();
  // The chunks after the pixel data, up to the end chunk, are checked too.
  if (!error) error = spng_decode_chunks(context_);
  if (error) return Refuse(error);
  TakeResolution();
  return PngResult{};
}

}  // namespace

PngResult DecodePng(const std::uint8_t* bytes, std::size_t length, RasterImage& image) {
  if (bytes == nullptr || length < sizeof kSignature ||
      std::memcmp(bytes, kSignature, sizeof kSignature) != 0) {
    return Refused(image, PngStatus::kNotPng);
  }
  Context context(spng_ctx_new(0));
  if (!context) return Refused(image, PngStatus::kNoMemory);
  PngLoad load(image, context.get(), nullptr);
  return load.Run(spng_set_png_buffer(context.get(), bytes, length));
}

PngResult LoadPng(const char* path, RasterImage& image) {
  if (path == nullptr) return Refused(image, PngStatus::kCannotOpen, EINVAL);
  errno = 0;
  UniqueFile file = OpenFile(path, "rb");
  if (!file) return Refused(image, PngStatus::kCannotOpen, errno != 0 ? errno : ENOENT);
  Context context(spng_ctx_new(0));
  if (!context) return Refused(image, PngStatus::kNoMemory);
  FileInput input;
  input.file = file.get();
  PngLoad load(image, context.get(), &input);
  return load.Run(spng_set_png_stream(context.get(), ReadFromFile, &input));
}

}  // namespace korvel
