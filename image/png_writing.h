// SPDX-License-Identifier: MIT
//
// The library's one PNG encoder, over libspng: a picture's header, palette
// and resolution, and its rows as a RowSource hands them over, top row
// first, in the file's own layout. Used by the RasterImage writer
// (png_writer.cc) and by the chart canvas, which builds its rows of palette
// indices itself.
//
// The compression settings follow the kind of rows:
//  - palette indices (charts, drawings, few-colour pictures): no row
//    filters, the strongest zlib level, and a window just large enough for
//    the two rows above, since a drawing repeats mostly what lies above it.
//    An 800 x 600 chart of three colours takes about a millisecond and
//    ends up near 1 KB.
//  - truecolour rows (photographs): a filter chosen row by row and zlib's
//    default level.
//
// Internal: not installed, not exported. Built only with PNG support.
#ifndef KORVELGRAPHLINE_IMAGE_PNG_WRITING_H_
#define KORVELGRAPHLINE_IMAGE_PNG_WRITING_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "korvelgraphline/raster_image.h"

namespace korvel {
namespace png {

// How a row stores its pixels.
enum class RowFormat {
  kIndexed,  // palette indices at 1, 2, 4 or 8 bits, the leftmost pixel in
             // the highest bits of its byte, a partial last byte zero-filled
  kRgb,      // red, green, blue: 3 bytes a pixel
  kRgba,     // red, green, blue, alpha: 4 bytes a pixel
};

struct Picture {
  int width = 0;   // at least 1
  int height = 0;  // at least 1
  RowFormat format = RowFormat::kIndexed;
  int bitDepth = 8;  // 1, 2, 4 or 8 for kIndexed; 8 for the others
  // kIndexed: paletteSize entries (1 to 2^bitDepth); only their red, green
  // and blue bytes are written, and with paletteAlpha their alpha bytes too,
  // as the file's transparency table.
  const ColorQuad* palette = nullptr;
  int paletteSize = 0;
  bool paletteAlpha = false;
  // Resolution in pixels per metre; written only when both are above 0.
  int horizontalPpm = 0;
  int verticalPpm = 0;
};

// Hands over the picture's rows in blocks.
class RowSource {
 public:
  // Stores `count` rows, rows y, y + 1, ... (top row first), rowBytes
  // apart from out, in the picture's row format.
  virtual void FillRows(int y, int count, std::uint8_t* out, std::size_t rowBytes) = 0;

 protected:
  ~RowSource() = default;
};

// Bytes of one row of picture in the file's layout.
std::size_t RowBytes(const Picture& picture);

// The smallest palette bit depth, 1, 2, 4 or 8, with room for count entries.
int IndexBitDepth(int count);

enum class EncodeResult {
  kOk,
  kNoMemory,
  kFailed,  // the encoder refused the picture (a size beyond its limits)
};

// Replaces out with the PNG file of picture. On failure out holds nothing
// useful.
EncodeResult EncodePicture(const Picture& picture, RowSource& rows, std::vector<std::uint8_t>& out);

}  // namespace png
}  // namespace korvel

#endif  // KORVELGRAPHLINE_IMAGE_PNG_WRITING_H_
