// SPDX-License-Identifier: MIT
//
// The library's side of the Pillow cross-check (png_pillow_check.py):
//
//   korvel_png_cross_check write DIR
//       writes test images of every depth as DIR/NAME.png, with DIR/NAME.rgba
//       holding the pixels a BMP file of the same image loads back as (red,
//       green, blue, alpha bytes, top row first; alpha 255 below 32 bits),
//       and lists them in DIR/cases.txt as "NAME WIDTH HEIGHT".
//   korvel_png_cross_check read FILE.png OUT
//       loads FILE.png and writes "DEPTH WIDTH HEIGHT\n" and the pixels as
//       red, green, blue, alpha bytes to OUT; a refused file prints its
//       status text and exits with status 3.
//   korvel_png_cross_check chart bar|line VALUES OUT.png OUT.bmp
//       draws the chart of VALUES on the chart canvas and writes it as PNG,
//       and writes the same chart through GraphBar or GraphLine as BMP.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "chart/chart_canvas.h"
#include "chart/plot.h"
#include "chart/value_file.h"
#include "korvelgraphline/bmp_codec.h"
#include "korvelgraphline/graph.h"
#include "korvelgraphline/png.h"
#include "korvelgraphline/raster_image.h"
#include "support/image_fixtures.h"

namespace {

using korvel::ColorQuad;
using korvel::RasterImage;

bool WriteBytes(const std::string& path, const std::string& head,
                const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << head;
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<std::uint8_t> Rgba(RasterImage& image, bool keepAlpha) {
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      const ColorQuad p = image.ReadPixel(x, y);
      bytes.insert(bytes.end(), {p.red, p.green, p.blue, keepAlpha ? p.alpha : std::uint8_t{255}});
    }
  }
  return bytes;
}

// An image of `colours` colours (all used), or pseudo-random pixels for 0.
void MakeImage(RasterImage& image, int depth, int width, int height, int colors) {
  image.ChangeBitDepth(depth);
  image.SetDimensions(width, height);
  korvel::testing::FillRandomPixels(image, static_cast<std::uint32_t>(depth * 7 + colors));
  if (colors == 0) return;
  std::vector<ColorQuad> set;
  for (int x = 0; x < width && static_cast<int>(set.size()) < colors; ++x) {
    for (int y = 0; y < height && static_cast<int>(set.size()) < colors; ++y) {
      set.push_back(image.ReadPixel(x, y));
    }
  }
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) image.PutPixel(x, y, set[(x * height + y) % colors]);
  }
}

int WriteCases(const std::string& dir) {
  const struct {
    const char* name;
    int depth, width, height, colors;
  } cases[] = {
      {"1bit", 1, 13, 7, 0},
      {"4bit", 4, 13, 7, 0},
      {"8bit", 8, 33, 5, 0},
      {"16bit", 16, 31, 9, 0},
      {"16bit-4colours", 16, 13, 7, 4},
      {"24bit", 24, 31, 9, 0},
      {"24bit-1x1", 24, 1, 1, 0},
      {"24bit-3colours", 24, 13, 7, 3},
      {"24bit-200colours", 24, 31, 9, 200},
      {"32bit", 32, 31, 9, 0},
      {"32bit-5colours", 32, 13, 7, 5},
  };
  std::ofstream list(dir + "/cases.txt");
  for (const auto& c : cases) {
    RasterImage image;
    MakeImage(image, c.depth, c.width, c.height, c.colors);
    const std::string base = dir + "/" + c.name;
    if (!korvel::SavePng(image, (base + ".png").c_str()).Ok()) return 1;
    std::vector<std::uint8_t> bmp;
    RasterImage fromBmp;
    if (!korvel::EncodeBmp(image, bmp) || !korvel::DecodeBmp(bmp.data(), bmp.size(), fromBmp)) {
      return 1;
    }
    if (!WriteBytes(base + ".rgba", "", Rgba(fromBmp, c.depth == 32))) return 1;
    list << c.name << " " << c.width << " " << c.height << "\n";
  }
  return list ? 0 : 1;
}

int ReadFile(const char* path, const char* out) {
  RasterImage image;
  const korvel::PngResult result = korvel::LoadPng(path, image);
  if (!result.Ok()) {
    std::printf("%s\n", korvel::PngStatusText(result.status));
    return 3;
  }
  const std::string head = std::to_string(image.BitDepth()) + " " + std::to_string(image.Width()) +
                           " " + std::to_string(image.Height()) + "\n";
  return WriteBytes(out, head, Rgba(image, true)) ? 0 : 1;
}

std::wstring Wide(const char* text) { return std::wstring(text, text + std::strlen(text)); }

int DrawChart(const std::string& kind, const char* values, const char* png, const char* bmp) {
  using namespace korvel::chart;
  ChartCanvas canvas;
  ValueSeries series;
  ReadValueFile(values, series);
  DrawAxes(canvas);
  if (series.count >= 2) {
    (kind == "bar" ? PlotBars : PlotLine)(canvas, ColorQuad{0, 0, 255, 0}, series.entries,
                                          series.count - 1,
                                          ComputeScale(series.entries, series.count));
  }
  std::vector<std::uint8_t> file;
  if (!canvas.EncodePng(file) || !WriteBytes(png, "", file)) return 1;
  (kind == "bar" ? GraphBar : GraphLine)(Wide(values).c_str(), Wide(bmp).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "write" && argc == 3) return WriteCases(argv[2]);
  if (command == "read" && argc == 4) return ReadFile(argv[2], argv[3]);
  if (command == "chart" && argc == 6) return DrawChart(argv[2], argv[3], argv[4], argv[5]);
  std::fprintf(stderr,
               "usage: korvel_png_cross_check write DIR | read FILE OUT | "
               "chart bar|line VALUES OUT.png OUT.bmp\n");
  return 2;
}
