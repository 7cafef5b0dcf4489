// SPDX-License-Identifier: MIT
//
// The 24-bit row codecs between the column-major store and file rows, each
// built for several instruction sets. Every variant writes the same bytes;
// they differ in how many pixels one instruction moves. Internal: not
// installed, not exported.
#ifndef KORVELGRAPHLINE_IMAGE_TRUECOLOR_KERNELS_H_
#define KORVELGRAPHLINE_IMAGE_TRUECOLOR_KERNELS_H_

#include <cstddef>
#include <cstdint>

#include "korvelgraphline/raster_image.h"

namespace korvel {

// A pixel of a 24-bit file, both ways: its blue, green and red bytes at
// `at`. The file gives no alpha, and a loaded image has none.
inline void StoreBgr(const ColorQuad& p, std::uint8_t* at) {
  at[0] = p.blue;
  at[1] = p.green;
  at[2] = p.red;
}
inline ColorQuad PixelOfBgr(const std::uint8_t* at) { return ColorQuad{at[0], at[1], at[2], 0}; }

struct TrueColorKernels {
  const char* name;

  // Writes `rows` file rows of blue, green and red bytes, rowBytes apart
  // from out: the first is image row yFirst, each next one the row above.
  // Only the pixel bytes are written, not the row padding.
  void (*encodeRows24)(const RasterImage& image, int yFirst, int rows, std::size_t rowBytes,
                       std::uint8_t* out);

  // The reverse: reads `rows` file rows of blue, green and red bytes,
  // rowBytes apart from in, into image rows yFirst, yFirst - 1, ... of
  // every column. Each pixel is written whole, with alpha 0, and none is
  // read first, so the rows may hold anything before.
  void (*decodeRows24)(RasterImage& image, const std::uint8_t* in, int yFirst, int rows,
                       std::size_t rowBytes);
};

// The variants this processor runs, the baseline first and the fastest
// last; returns how many were written to variants (at most capacity).
int RunnableTrueColorKernels(const TrueColorKernels* variants[], int capacity);

// The fastest variant this processor runs.
const TrueColorKernels& FastestTrueColorKernels();

}  // namespace korvel

#endif  // KORVELGRAPHLINE_IMAGE_TRUECOLOR_KERNELS_H_
