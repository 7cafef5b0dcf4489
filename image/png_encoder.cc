// SPDX-License-Identifier: MIT
//
// EncodePicture: the picture's chunks and rows through libspng, written
// into a byte vector as the encoder produces them.
#include <spng.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "image/pixel_tiles.h"
#include "image/png_writing.h"

namespace korvel {
namespace png {
namespace {

struct ContextFree {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

// Where the encoder's output goes; a vector that cannot grow ends the
// encoding with an error the encoder passes back.
struct Sink {
  std::vector<std::uint8_t>* out;
  bool noMemory = false;
};

int AppendBytes(spng_ctx*, void* user, void* bytes, std::size_t length) {
  Sink& sink = *static_cast<Sink*>(user);
  const auto* first = static_cast<const std::uint8_t*>(bytes);
  try {
    sink.out->insert(sink.out->end(), first, first + length);
  } catch (...) {  // bad_alloc, or a length beyond what a vector holds
    sink.noMemory = true;
    return SPNG_IO_ERROR;
  }
  return 0;
}

std::uint8_t ColorType(RowFormat format) {
  switch (format) {
    case RowFormat::kIndexed:
      return SPNG_COLOR_TYPE_INDEXED;
    case RowFormat::kRgb:
      return SPNG_COLOR_TYPE_TRUECOLOR;
    default:
      return SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  }
}

// zlib's window: the smallest from 2^9 bytes up that holds the two rows
// above the one being compressed, filter bytes included.
int WindowBitsForRows(std::size_t rowBytes) {
  int bits = 9;
  while (bits < 15 && (std::size_t{1} << bits) < 2 * (rowBytes + 1)) ++bits;
  return bits;
}

// Rows of palette indices: unfiltered, level 9 over a small window, whose
// hash table (memory level) grows with it up to zlib's default.
int SetIndexedCompression(spng_ctx* context, std::size_t rowBytes) {
  const int windowBits = WindowBitsForRows(rowBytes);
  int error = spng_set_option(context, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);
  if (!error) error = spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, 9);
  if (!error) error = spng_set_option(context, SPNG_IMG_WINDOW_BITS, windowBits);
  if (!error) {
    error = spng_set_option(context, SPNG_IMG_MEM_LEVEL, std::clamp(windowBits - 5, 4, 8));
  }
  return error;
}

int SetPalette(spng_ctx* context, const Picture& picture) {
  spng_plte plte{};
  spng_trns trns{};
  plte.n_entries = static_cast<std::uint32_t>(picture.paletteSize);
  for (int i = 0; i < picture.paletteSize; ++i) {
    const ColorQuad& entry = picture.palette[i];
    plte.entries[i] = spng_plte_entry{entry.red, entry.green, entry.blue, 0};
    trns.type3_alpha[i] = entry.alpha;
  }
  int error = spng_set_plte(context, &plte);
  if (error || !picture.paletteAlpha) return error;
  // Entries after the last one below 255 are opaque without being listed;
  // the table keeps at least one entry, so that it is there at all.
  int listed = picture.paletteSize;
  while (listed > 1 && trns.type3_alpha[listed - 1] == 255) --listed;
  trns.n_type3_entries = static_cast<std::uint32_t>(listed);
  return spng_set_trns(context, &trns);
}

int SetHeader(spng_ctx* context, const Picture& picture) {
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(picture.width);
  ihdr.height = static_cast<std::uint32_t>(picture.height);
  ihdr.bit_depth = static_cast<std::uint8_t>(picture.bitDepth);
  ihdr.color_type = ColorType(picture.format);
  int error = spng_set_ihdr(context, &ihdr);
  if (!error && picture.format == RowFormat::kIndexed) error = SetPalette(context, picture);
  if (!error && picture.horizontalPpm > 0 && picture.verticalPpm > 0) {
    spng_phys phys{};
    phys.ppu_x = static_cast<std::uint32_t>(picture.horizontalPpm);
    phys.ppu_y = static_cast<std::uint32_t>(picture.verticalPpm);
    phys.unit_specifier = 1;  // metre
    error = spng_set_phys(context, &phys);
  }
  if (!error && picture.format == RowFormat::kIndexed) {
    error = SetIndexedCompression(context, RowBytes(picture));
  }
  return error;
}

// Hands the rows to the encoder in blocks from the source. The encoder
// answers the last row with SPNG_EOI, having finished the file.
int EncodeRows(spng_ctx* context, const Picture& picture, RowSource& rows) {
  const std::size_t rowBytes = RowBytes(picture);
  const int blockRows = tiles::BlockRows(rowBytes, picture.height);
  std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[blockRows * rowBytes]);
  if (!block) return SPNG_EMEM;
  int error = spng_encode_image(context, nullptr, 0, SPNG_FMT_PNG,
                                SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
  for (int y = 0; !error && y < picture.height; y += blockRows) {
    const int count = std::min(blockRows, picture.height - y);
    rows.FillRows(y, count, block.get(), rowBytes);
    for (int r = 0; !error && r < count; ++r) {
      error = spng_encode_row(context, block.get() + r * rowBytes, rowBytes);
    }
  }
  return error == SPNG_EOI ? 0 : error ? error : SPNG_EINTERNAL;
}

}  // namespace

std::size_t RowBytes(const Picture& picture) {
  const int samples = picture.format == RowFormat::kIndexed ? 1
                      : picture.format == RowFormat::kRgb   ? 3
                                                            : 4;
  return (static_cast<std::size_t>(picture.width) * samples * picture.bitDepth + 7) / 8;
}

int IndexBitDepth(int count) {
  int bits = 1;
  while (bits < 8 && (1 << bits) < count) bits *= 2;
  return bits;
}

EncodeResult EncodePicture(const Picture& picture, RowSource& rows,
                           std::vector<std::uint8_t>& out) {
  out.clear();
  Context context(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!context) return EncodeResult::kNoMemory;
  Sink sink{&out};
  int error = spng_set_png_stream(context.get(), AppendBytes, &sink);
  if (!error) error = SetHeader(context.get(), picture);
  if (!error) error = EncodeRows(context.get(), picture, rows);
  if (!error) return EncodeResult::kOk;
  return sink.noMemory || error == SPNG_EMEM ? EncodeResult::kNoMemory : EncodeResult::kFailed;
}

}  // namespace png
}  // namespace korvel
