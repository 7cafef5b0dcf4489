// SPDX-License-Identifier: MIT
//
// DecodePng on arbitrary bytes: every pixel and table entry is read; an
// accepted image is encoded again and decoded back.
// Invariants: a refused file gives a status other than success, with no
// error number, and leaves the image reset; an accepted image encodes; its
// file decodes to the same size and the same pixels, all four bytes, a
// 32-bit image to a 32-bit image and an indexed one to the same depth and
// colour table.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_file.h"
#include "korvelgraphline/png.h"
#include "korvelgraphline/raster_image.h"
#include "tests/support/image_fixtures.h"

namespace {

using korvel::ColorQuad;
using korvel::RasterImage;
using korvel::fuzz::Require;
using korvel::testing::SamePixel;

// Images the reader accepts may reach 2^28 pixels (1 GiB); the fuzzer skips
// headers between this cap and the reader's limit, so that it spends its
// time on decoding rather than on allocating. Headers beyond the limit are
// kept: their refusal must not allocate.
constexpr std::uint64_t kMaxFuzzPixels = std::uint64_t{1} << 16;
constexpr std::uint64_t kReaderLimit = std::uint64_t{1} << 28;

std::uint32_t BigEndian32(const std::uint8_t* data) {
  return static_cast<std::uint32_t>(data[0]) << 24 | static_cast<std::uint32_t>(data[1]) << 16 |
         static_cast<std::uint32_t>(data[2]) << 8 | data[3];
}

// The header's width and height sit at bytes 16 and 20 of a PNG file.
bool TooCostly(const std::uint8_t* data, std::size_t size) {
  if (size < 24) return false;
  const std::uint64_t pixels = std::uint64_t{BigEndian32(data + 16)} * BigEndian32(data + 20);
  return pixels > kMaxFuzzPixels && pixels <= kReaderLimit;
}

// Reads every pixel and table entry, so that the sanitizers see them.
unsigned TouchAll(const RasterImage& image) {
  unsigned sum = 0;
  for (int x = 0; x < image.Width(); ++x) {
    for (int y = 0; y < image.Height(); ++y) {
      const ColorQuad p = image.ReadPixel(x, y);
      sum += p.blue + p.green + p.red + p.alpha;
    }
  }
  for (int i = 0; i < 256; ++i) sum += image.PaletteEntry(i).red;
  return sum;
}

bool IsIndexed(int depth) { return depth == 1 || depth == 4 || depth == 8; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (TooCostly(data, size)) return 0;
  RasterImage image;
  const korvel::PngResult loaded = korvel::DecodePng(data, size, image);
  volatile unsigned sink = TouchAll(image);
  (void)sink;
  if (!loaded.Ok()) {
    Require(loaded.errorNumber == 0, "decoding from memory has no system error");
    Require(image.Width() == 1 && image.Height() == 1 && image.BitDepth() == 1 &&
                SamePixel(image.ReadPixel(0, 0), ColorQuad{255, 255, 255, 0}),
            "a refused file leaves the image reset");
    return 0;
  }

  std::vector<std::uint8_t> file;
  Require(korvel::EncodePng(image, file).Ok(), "an accepted image encodes");
  RasterImage back;
  Require(korvel::DecodePng(file.data(), file.size(), back).Ok(), "an encoded image decodes");
  Require(back.Width() == image.Width() && back.Height() == image.Height(),
          "an encoded image decodes to the same size");
  const int depth = image.BitDepth();
  if (depth == 32 || IsIndexed(depth)) {
    Require(back.BitDepth() == depth, "32-bit and indexed images keep their depth");
  }
  for (int i = 0; i < 256; ++i) {
    Require(!IsIndexed(depth) || SamePixel(back.PaletteEntry(i), image.PaletteEntry(i)),
            "an indexed image keeps its colour table");
  }
  for (int x = 0; x < image.Width(); ++x) {
    for (int y = 0; y < image.Height(); ++y) {
      Require(SamePixel(back.ReadPixel(x, y), image.ReadPixel(x, y)), "the pixels decode back");
    }
  }
  return 0;
}
