// SPDX-License-Identifier: MIT
//
// BMP files held in memory, the way the Python module reads and writes
// them: through an anonymous in-memory file (python/src/memory_file.h) that
// LoadBmp and SaveBmp reach by its /proc/self/fd name. Invariants: the
// bytes load through memory exactly as they load from a file on disk
// (accepted or not, depth, size, table, resolution, pixels), and an image
// saved through memory gives the bytes SaveBmp writes to a file on disk.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_file.h"
#include "korvelgraphline/raster_image.h"
#include "python/src/memory_file.h"

namespace {

using korvel::ColorQuad;
using korvel::RasterImage;
using korvel::fuzz::Require;

// As in load_bmp_fuzzer: large headers are skipped so that the time goes
// into decoding; refusals beyond the reader's limit are kept.
constexpr std::int64_t kMaxFuzzPixels = std::int64_t{1} << 16;
constexpr std::int64_t kReaderLimit = std::int64_t{1} << 28;

std::int32_t Int32At(const std::uint8_t* data) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(data[0]) | data[1] << 8 |
                                   data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24);
}

bool TooCostly(const std::uint8_t* data, std::size_t size) {
  if (size < 26) return false;
  const std::int64_t pixels = std::int64_t{Int32At(data + 18)} * Int32At(data + 22);
  return Int32At(data + 18) > 0 && pixels > kMaxFuzzPixels && pixels <= kReaderLimit;
}

bool Same(const ColorQuad& a, const ColorQuad& b) {
  return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}

bool SameImage(const RasterImage& a, const RasterImage& b) {
  if (a.BitDepth() != b.BitDepth() || a.Width() != b.Width() || a.Height() != b.Height() ||
      a.HorizontalPixelsPerMetre() != b.HorizontalPixelsPerMetre() ||
      a.VerticalPixelsPerMetre() != b.VerticalPixelsPerMetre()) {
    return false;
  }
  for (int i = 0; i < 256; ++i) {
    if (!Same(a.PaletteEntry(i), b.PaletteEntry(i))) return false;
  }
  for (int x = 0; x < a.Width(); ++x) {
    for (int y = 0; y < a.Height(); ++y) {
      if (!Same(a.ReadPixel(x, y), b.ReadPixel(x, y))) return false;
    }
  }
  return true;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  Require(file != nullptr, "the saved file opens");
  std::uint8_t block[1 << 14];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) {
    bytes.insert(bytes.end(), block, block + got);
  }
  std::fclose(file);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (TooCostly(data, size)) return 0;
  static const std::string input = korvel::fuzz::ScratchPath(".bytes-in.bmp");
  static const std::string saved = korvel::fuzz::ScratchPath(".bytes-saved.bmp");
  korvel::fuzz::WriteInput(input, data, size);

  korvel_python::MemoryFile memory;
  Require(memory.Error() == 0 && memory.Fill(data, size), "the memory file holds the bytes");
  RasterImage fromMemory;
  RasterImage fromDisk;
  const bool loadedFromMemory = fromMemory.LoadBmp(memory.Path());
  const bool loadedFromDisk = fromDisk.LoadBmp(input.c_str());
  Require(loadedFromMemory == loadedFromDisk, "memory and disk accept the same bytes");
  Require(SameImage(fromMemory, fromDisk), "memory and disk load the same image");
  if (!loadedFromMemory) return 0;

  korvel_python::MemoryFile encoded;
  std::remove(saved.c_str());
  Require(fromMemory.SaveBmp(encoded.Path()) && fromDisk.SaveBmp(saved.c_str()),
          "an accepted image saves");
  const std::vector<std::uint8_t> onDisk = ReadFile(saved);
  const long long length = encoded.Size();
  Require(length == static_cast<long long>(onDisk.size()), "memory and disk hold files of one size");
  std::vector<std::uint8_t> inMemory(onDisk.size());
  Require(encoded.Read(inMemory.data(), inMemory.size()) && inMemory == onDisk,
          "memory and disk hold the same file");
  return 0;
}
