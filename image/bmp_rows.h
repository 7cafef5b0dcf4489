// SPDX-License-Identifier: MIT
//
// The BMP row codecs: one encoder and one decoder per depth. Each works on
// a block of consecutive file rows, which BMP files store bottom row first:
// the first row of a block is image row yFirst, each next one the row
// above, rowBytes further on. The block writer (EncodeBmp, SaveBmp), the
// reader (DecodeBmp, LoadBmp) and the per-row API (RasterImage::EncodeRowN
// and DecodeRowN, which run them on a block of one row) all go through
// these, so every depth's format is written down once.
//
// The 16-bit decoder is the reader's own, since a file's bit masks decide
// its layout; the 16-bit encoder writes the 5-6-5 layout.
//
// Internal: not installed.
#ifndef KORVELGRAPHLINE_IMAGE_BMP_ROWS_H_
#define KORVELGRAPHLINE_IMAGE_BMP_ROWS_H_

#include <cstddef>
#include <cstdint>

#include "image/palette_search.h"
#include "korvelgraphline/raster_image.h"

namespace korvel {
namespace bmp {

// Encodes `rows` file rows of the given depth (1, 4, 8, 16, 24 or 32) at
// out. Only the pixel bytes are written, not the padding after them; a
// partial last byte of packed indices ends in zeros. At 1, 4 and 8 bits
// each pixel becomes the index search finds for it, the leftmost pixel of a
// byte in its highest bits.
void EncodeRows(const RasterImage& image, int depth, NearestIndexSearch& search, int yFirst,
                int rows, std::size_t rowBytes, std::uint8_t* out);

// Decodes `rows` file rows of the given depth (1, 4, 8, 24 or 32) from in
// into the image. Indexed pixels become their table entry (alpha included),
// or white where the table has no such entry; 24-bit pixels keep the alpha
// they had.
void DecodeRows(RasterImage& image, int depth, const std::uint8_t* in, int yFirst, int rows,
                std::size_t rowBytes);

}  // namespace bmp
}  // namespace korvel

#endif  // KORVELGRAPHLINE_IMAGE_BMP_ROWS_H_
