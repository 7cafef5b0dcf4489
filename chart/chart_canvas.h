// SPDX-License-Identifier: MIT
//
// The chart's drawing surface: 800 x 600 pixels in a few colours, written
// as the same 24-bit BMP file that a RasterImage of those pixels would give
// through SaveBmp. Internal to the chart functions.
//
// A chart is a white page with a handful of runs and pixels in two colours,
// so the canvas keeps one byte per pixel, a colour number, column by column
// (a bar is one contiguous run), in a block that stays in the second-level
// cache. Every drawing call also marks the rows where its column may change
// colour: the first row it draws and the row below its last. Saving builds
// the file rows top to bottom from one working row in which only the marked
// columns are rewritten, so each file row is one copy from the first-level
// cache instead of 800 gathered pixels.
#ifndef KORVELGRAPHLINE_CHART_CHART_CANVAS_H_
#define KORVELGRAPHLINE_CHART_CHART_CANVAS_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "korvelgraphline/config.h"
#include "korvelgraphline/raster_image.h"

namespace korvel {
namespace chart {

class ChartCanvas {
 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;
  // Colours a canvas can hold, white included.
  static constexpr int kMaxColors = 16;

  // A white canvas. Its memory is requested without throwing: check Valid().
  ChartCanvas();
  ChartCanvas(const ChartCanvas&) = delete;
  ChartCanvas& operator=(const ChartCanvas&) = delete;

  // False when the canvas could not get its memory; such a canvas draws
  // nothing and saves nothing.
  bool Valid() const { return pixels_ != nullptr; }

  // Repaints the whole canvas white and forgets every colour but white: the
  // canvas is then the same as a new one, and draws and saves the same
  // bytes, without asking for memory again.
  void Clear();

  int Width() const { return kWidth; }
  int Height() const { return kHeight; }

  // Stores colour at (x, y). False, storing nothing, outside the canvas or
  // when colour would be one more than kMaxColours. Only blue, green and
  // red count: the alpha byte never reaches a 24-bit file.
  bool PutPixel(int x, int y, ColorQuad color);

  // Stores colour into rows top to bottom (inclusive) of column x. False,
  // storing nothing, when the run is empty or leaves the canvas, or as for
  // PutPixel.
  bool FillColumn(int x, int top, int bottom, ColorQuad color);

  // Stores colour into columns left to right (inclusive) of row y. False as
  // for FillColumn.
  bool FillRow(int y, int left, int right, ColorQuad color);

  // Writes the canvas to path as a 24-bit BMP file with no resolution set:
  // the bytes RasterImage::SaveBmp writes for the same pixels, with the same
  // results (an existing file is truncated only once the file is ready).
  bool SaveBmp(const char* path);

  // Stores the bytes SaveBmp writes in out, replacing its contents. False,
  // leaving out as it was, when the canvas or out cannot get its memory.
  bool EncodeBmp(std::vector<std::uint8_t>& out);

  // Writes the bytes SaveBmp writes to out, which has room for all
  // kChartBmpBytes of them (korvelgraphline/chart.h).
  // False, writing nothing, when the canvas has no memory.
  bool EncodeBmp(std::uint8_t* out);

  // Makes image an 800 x 600, 24-bit image of the canvas's pixels, alpha 0,
  // resolution not set: the image whose SaveBmp writes the bytes of the
  // canvas's SaveBmp. False, leaving image as it was, when the canvas or the
  // image cannot get its memory.
  bool CopyTo(RasterImage& image) const;

#ifdef KORVEL_HAS_PNG
  // Replaces the contents of out with the canvas as a PNG file: a palette
  // of the canvas's colours, in the order they were first drawn (white
  // first), at the smallest bit depth that holds them (2 bits for a chart's
  // white, blue and red), and no resolution. Its pixels are exactly those
  // of the file SaveBmp writes. False, leaving out as it was, when the
  // canvas has no memory or the encoding cannot get any.
  bool EncodePng(std::vector<std::uint8_t>& out);
#endif

 private:
  static constexpr int kRowBytes = 3 * kWidth;
  // One bit per column for each row, and for the row below the canvas.
  static constexpr int kMarkWords = (kWidth + 63) / 64;
  static constexpr int kMarkRows = kHeight + 1;

  std::uint8_t* Column(int x) { return pixels_.get() + x * kHeight; }
  // Notes that column x may differ in row y from the row above.
  void MarkChange(int x, int y) { marks_[y * kMarkWords + x / 64] |= std::uint64_t{1} << (x % 64); }
  // Stores colour into the rectangle of columns left to right and rows top
  // to bottom (inclusive); false, storing nothing, when it is empty or
  // leaves the canvas, or when the canvas has no number left for colour.
  bool Fill(int left, int right, int top, int bottom, ColorQuad color);
  // The colour number of colour, added if new; -1 when the canvas is full.
  int ColorNumber(ColorQuad color);
  // Builds the file, headers and rows, in the kChartBmpBytes at file.
  void BuildFile(std::uint8_t* file);
  void PutColor(std::uint8_t* row, int x, int number) const;
#ifdef KORVEL_HAS_PNG
  class PngRows;  // the canvas rows as packed palette indices
#endif

  std::unique_ptr<std::uint8_t[]> pixels_;
  std::unique_ptr<std::uint64_t[]> marks_;
  std::unique_ptr<std::uint8_t[]> file_;
  // The colour of each colour number, alpha 0.
  ColorQuad colors_[kMaxColors] = {};
  int colorCount_ = 0;
};

}  // namespace chart
}  // namespace korvel

#endif  // KORVELGRAPHLINE_CHART_CHART_CANVAS_H_
