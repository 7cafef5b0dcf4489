// SPDX-License-Identifier: MIT
//
// PNG files built byte by byte for the reader tests, with zlib and nothing
// of the library: header, palette, transparency and any other chunk,
// unfiltered rows in one compressed stream. Built only with PNG support.
#ifndef KORVELGRAPHLINE_TESTS_SUPPORT_PNG_FILES_H_
#define KORVELGRAPHLINE_TESTS_SUPPORT_PNG_FILES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace korvel {
namespace testing {

using Bytes = std::vector<std::uint8_t>;

struct PngParts {
  int width = 1;
  int height = 1;
  int bitDepth = 8;
  int colorType = 2;  // 0 gray, 2 RGB, 3 palette, 4 gray + alpha, 6 RGBA
  int interlace = 0;
  Bytes palette;       // PLTE payload: red, green, blue per entry; none if empty
  Bytes transparency;  // tRNS payload; none if empty
  // Each row's bytes in the file's layout, without the filter byte.
  std::vector<Bytes> rows;
  // Chunks written after the header (and palette), before the pixel data.
  std::vector<Bytes> extraChunks;
};

// One chunk: length, type, data and CRC.
Bytes PngChunk(const std::string& type, const Bytes& data);

// The whole file: signature, IHDR, PLTE, tRNS, the extra chunks, one IDAT
// and IEND.
Bytes BuildPng(const PngParts& parts);

// Packs samples of `bits` bits (1, 2, 4 or 8) into a row, the first in the
// highest bits, the last byte filled with zeros.
Bytes PackSamples(const std::vector<int>& samples, int bits);

// Offset of the first chunk of type in file (its length field); 0 if none.
std::size_t ChunkOffset(const Bytes& file, const std::string& type);

}  // namespace testing
}  // namespace korvel

#endif  // KORVELGRAPHLINE_TESTS_SUPPORT_PNG_FILES_H_
