// SPDX-License-Identifier: MIT

#include "chart/chart_canvas.h"

#include <cstring>
#include <new>

#include "image/bmp_layout.h"
#include "image/bmp_writing.h"
#include "image/pixel_store.h"
#include "image/truecolor_kernels.h"
#include "korvelgraphline/chart.h"
#ifdef KORVEL_HAS_PNG
#include "image/png_writing.h"
#endif

namespace korvel {
namespace chart {
namespace {

constexpr int kDepth = 24;
constexpr std::size_t kFileBytes =
    bmp::kHeaderBytes + bmp::RowBytes(ChartCanvas::kWidth, kDepth) * ChartCanvas::kHeight;
static_assert(kFileBytes == kChartBmpBytes, "the BMP file of a chart has a fixed size");

// Column runs are filled by the C library's memset, called through this
// pointer so that it stays a call: where the compiler can bound the length
// (at most a column), it puts a string-store instruction in its place,
// which takes several times as long for runs of a few hundred bytes.
void* (*const volatile fillBytes)(void*, int, std::size_t) = std::memset;

}  // namespace

ChartCanvas::ChartCanvas()
    : pixels_(new (std::nothrow) std::uint8_t[kWidth * kHeight]),
      marks_(new (std::nothrow) std::uint64_t[kMarkRows * kMarkWords]),
      file_(new (std::nothrow) std::uint8_t[kFileBytes]) {
  if (!pixels_ || !marks_ || !file_) {
    pixels_.reset();  // what Valid() looks at
    marks_.reset();
    file_.reset();
    return;
  }
  Clear();
}

void ChartCanvas::Clear() {
  if (!Valid()) return;
  std::memset(pixels_.get(), 0, kWidth * kHeight);  // colour number 0 is white
  std::memset(marks_.get(), 0, kMarkRows * kMarkWords * sizeof(std::uint64_t));
  colorCount_ = 0;
  ColorNumber(ColorQuad{255, 255, 255, 0});
}

int ChartCanvas::ColorNumber(ColorQuad color) {
  for (int i = 0; i < colorCount_; ++i) {
    const ColorQuad& known = colors_[i];
    if (known.blue == color.blue && known.green == color.green && known.red == color.red) return i;
  }
  if (colorCount_ == kMaxColors) return -1;
  colors_[colorCount_] = ColorQuad{color.blue, color.green, color.red, 0};
  return colorCount_++;
}

bool ChartCanvas::PutPixel(int x, int y, ColorQuad color) { return Fill(x, x, y, y, color); }

bool ChartCanvas::FillColumn(int x, int top, int bottom, ColorQuad color) {
  return Fill(x, x, top, bottom, color);
}

bool ChartCanvas::FillRow(int y, int left, int right, ColorQuad color) {
  return Fill(left, right, y, y, color);
}

bool ChartCanvas::Fill(int left, int right, int top, int bottom, ColorQuad color) {
  if (!Valid() || left < 0 || left > right || right >= kWidth || top < 0 || top > bottom ||
      bottom >= kHeight) {
    return false;
  }
  const int number = ColorNumber(color);
  if (number < 0) return false;
  for (int x = left; x <= right; ++x) {
    if (top == bottom) {
      Column(x)[top] = static_cast<std::uint8_t>(number);
    } else {
      fillBytes(Column(x) + top, number, static_cast<std::size_t>(bottom - top + 1));
    }
    MarkChange(x, top);
    MarkChange(x, bottom + 1);
  }
  return true;
}

void ChartCanvas::PutColor(std::uint8_t* row, int x, int number) const {
  StoreBgr(colors_[number], row + 3 * x);
}

void ChartCanvas::BuildFile(std::uint8_t* file) {
  static_assert(bmp::RowBytes(kWidth, kDepth) == kRowBytes, "chart rows need no padding");
  std::uint8_t* rows = PutBmpHeaders(kWidth, kHeight, kDepth, 0, 0, file);
  auto fileRow = [rows](int y) {
    return rows + static_cast<std::size_t>(kHeight - 1 - y) * kRowBytes;
  };

  // The working row starts as row 0; every later row is the one above with
  // its marked columns rewritten from the store.
  std::uint8_t row[kRowBytes];
  for (int x = 0; x < kWidth; ++x) PutColor(row, x, Column(x)[0]);
  std::memcpy(fileRow(0), row, kRowBytes);
  for (int y = 1; y < kHeight; ++y) {
    const std::uint64_t* marks = marks_.get() + y * kMarkWords;
    for (int word = 0; word < kMarkWords; ++word) {
      for (std::uint64_t bits = marks[word]; bits != 0; bits &= bits - 1) {
        const int x = word * 64 + __builtin_ctzll(bits);
        PutColor(row, x, Column(x)[y]);
      }
    }
    std::memcpy(fileRow(y), row, kRowBytes);
  }
}

bool ChartCanvas::SaveBmp(const char* path) {
  if (!Valid() || path == nullptr || !TypeSizesValid()) return false;
  BuildFile(file_.get());
  return WriteWholeFile(path, file_.get(), kFileBytes);
}

bool ChartCanvas::EncodeBmp(std::uint8_t* out) {
  if (!Valid() || out == nullptr || !TypeSizesValid()) return false;
  BuildFile(out);
  return true;
}

bool ChartCanvas::EncodeBmp(std::vector<std::uint8_t>& out) {
  if (!Valid() || !TypeSizesValid()) return false;
  BuildFile(file_.get());
  std::vector<std::uint8_t> bytes;
  try {
    bytes.assign(file_.get(), file_.get() + kFileBytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  out.swap(bytes);
  return true;
}

bool ChartCanvas::CopyTo(RasterImage& image) const {
  if (!Valid()) return false;
  PixelStore store = PixelStore::Allocate(kWidth, kHeight);
  if (store.Empty()) return false;
  if (!image.ChangeBitDepth(kDepth)) return false;  // never fails at 24 bits
  // Both stores are column-major, so column x of the canvas is column x of
  // the image.
  ColorQuad* pixel = store.Data();
  for (int x = 0; x < kWidth; ++x) {
    const std::uint8_t* numbers = pixels_.get() + x * kHeight;
    for (int y = 0; y < kHeight; ++y, ++pixel) {
      *pixel = colors_[numbers[y]];
    }
  }
  image.Store() = std::move(store);
  image.SetPixelsPerMetre(0, 0);
  return true;
}

#ifdef KORVEL_HAS_PNG
// Builds the PNG rows top to bottom the way BuildFile builds the BMP rows:
// one working row of packed colour numbers, in which each later row
// rewrites only the columns marked for it.
class ChartCanvas::PngRows final : public png::RowSource {
 public:
  PngRows(ChartCanvas& canvas, int bitsPerPixel) : canvas_(canvas), bits_(bitsPerPixel) {}

  void FillRows(int y, int count, std::uint8_t* out, std::size_t rowBytes) override {
    for (int r = 0; r < count; ++r, ++y) {
      if (y == 0) {
        for (int x = 0; x < kWidth; ++x) PutNumber(x, canvas_.Column(x)[0]);
      } else {
        const std::uint64_t* marks = canvas_.marks_.get() + y * kMarkWords;
        for (int word = 0; word < kMarkWords; ++word) {
          for (std::uint64_t bits = marks[word]; bits != 0; bits &= bits - 1) {
            const int x = word * 64 + __builtin_ctzll(bits);
            PutNumber(x, canvas_.Column(x)[y]);
          }
        }
      }
      std::memcpy(out + r * rowBytes, row_, rowBytes);
    }
  }

 private:
  // Stores colour number into pixel x of the working row, the leftmost
  // pixel of a byte in its highest bits.
  void PutNumber(int x, unsigned number) {
    const int perByte = 8 / bits_;
    const int shift = (perByte - 1 - x % perByte) * bits_;
    const unsigned mask = ((1u << bits_) - 1) << shift;
    std::uint8_t& byte = row_[x / perByte];
    byte = static_cast<std::uint8_t>((byte & ~mask) | (number << shift));
  }

  ChartCanvas& canvas_;
  const int bits_;
  std::uint8_t row_[kWidth] = {};  // room for 8 bits a pixel
};

bool ChartCanvas::EncodePng(std::vector<std::uint8_t>& out) {
  if (!Valid()) return false;
  ColorQuad palette[kMaxColors];
  for (int i = 0; i < colorCount_; ++i) palette[i] = colors_[i];
  png::Picture picture;
  picture.width = kWidth;
  picture.height = kHeight;
  picture.format = png::RowFormat::kIndexed;
  picture.bitDepth = png::IndexBitDepth(colorCount_);
  picture.palette = palette;
  picture.paletteSize = colorCount_;
  PngRows rows(*this, picture.bitDepth);
  std::vector<std::uint8_t> encoded;
  if (png::EncodePicture(picture, rows, encoded) != png::EncodeResult::kOk) return false;
  out.swap(encoded);
  return true;
}
#endif  // KORVEL_HAS_PNG

}  // namespace chart
}  // namespace korvel
