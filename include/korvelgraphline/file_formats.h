// SPDX-License-Identifier: MIT
//
// The fixed numbers of the files this library writes and reads, for callers
// that look at files themselves: how a BMP or PNG file begins, how long a
// BMP file's headers are, and the size of every chart.
//
//   if (korvel::BeginsLikeBmp(bytes, length) && length >= korvel::kBmpHeaderBytes) ...
//
// Everything here is a compile-time constant or an inline function of its
// arguments: nothing to link, safe from any thread.
#ifndef KORVELGRAPHLINE_FILE_FORMATS_H_
#define KORVELGRAPHLINE_FILE_FORMATS_H_

#include <cstddef>
#include <cstdint>

namespace korvel {

// A BMP file opens with a 14-byte file header and a 40-byte info header
// (bmp_format.h names their fields); a colour table or the 16-bit masks,
// then the pixel rows, follow the 54 bytes.
constexpr int kBmpFileHeaderBytes = 14;
constexpr int kBmpInfoHeaderBytes = 40;
constexpr int kBmpHeaderBytes = kBmpFileHeaderBytes + kBmpInfoHeaderBytes;

// bfType, the first two bytes of every BMP file: "BM", read little-endian.
constexpr std::uint16_t kBmpSignature = 0x4D42;

// The resolution written where an image has none set: 96 dots per inch.
constexpr std::int32_t kBmpDefaultPixelsPerMetre = 3780;

// The eight bytes every PNG file begins with.
constexpr std::size_t kPngSignatureBytes = 8;
constexpr std::uint8_t kPngSignature[kPngSignatureBytes] = {0x89, 'P',  'N',  'G',
                                                            '\r', '\n', 0x1A, '\n'};

// Every chart is 800 x 600 pixels; as a BMP file, 24 bits without padding
// and exactly kChartBmpBytes (1,440,054) bytes.
constexpr int kChartWidth = 800;
constexpr int kChartHeight = 600;
constexpr std::size_t kChartBmpBytes =
    kBmpHeaderBytes + std::size_t{3} * kChartWidth * kChartHeight;

// True when the length bytes at bytes begin with the BMP signature. Says
// nothing about the rest of the file: the probes and the reader check that.
inline bool BeginsLikeBmp(const std::uint8_t* bytes, std::size_t length) {
  return length >= 2 && bytes[0] == (kBmpSignature & 0xFF) && bytes[1] == (kBmpSignature >> 8);
}

// True when the length bytes at bytes begin with the whole PNG signature.
inline bool BeginsLikePng(const std::uint8_t* bytes, std::size_t length) {
  if (length < kPngSignatureBytes) return false;
  for (std::size_t i = 0; i < kPngSignatureBytes; ++i) {
    if (bytes[i] != kPngSignature[i]) return false;
  }
  return true;
}

}  // namespace korvel

#endif  // KORVELGRAPHLINE_FILE_FORMATS_H_
