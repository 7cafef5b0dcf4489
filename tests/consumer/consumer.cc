// SPDX-License-Identifier: MIT
//
// An outside program using the library: checks that the library it runs
// with reports the version of the headers it was compiled with, draws a bar
// chart through the C entry point, loads it back with the C++ image API,
// checks what it holds, saves it again byte for byte (and, where the
// library has PNG support, as PNG, loaded back to the same pixels), and
// draws it once more through the checked chart API. Prints one line and
// exits 0 when all is well; otherwise names the first check that failed and
// exits 1.
//
// Usage: consumer WORK_DIRECTORY
#include <korvelgraphline/korvelgraphline.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "consumer: %s\n", what);
  return 1;
}

std::vector<char> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SameColor(korvel::ColorQuad pixel, int blue, int green, int red) {
  return pixel.blue == blue && pixel.green == green && pixel.red == red;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: consumer WORK_DIRECTORY");
  if (korvel_version() != KORVELGRAPHLINE_VERSION ||
      std::string(korvel_version_string()) != KORVELGRAPHLINE_VERSION_STRING) {
    return Fail("the library's version differs from its headers'");
  }
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  std::filesystem::current_path(argv[1], error);
  if (error) return Fail("cannot enter the work directory");

  // Four plotted values; the negative one and 0 draw no bar.
  std::ofstream("values.txt") << "3\n-1\n4.5\n0\n";
  std::remove("chart.bmp");
  if (GraphBar(L"values.txt", L"chart.bmp") != 999) return Fail("GraphBar did not return 999");
  if (std::filesystem::file_size("chart.bmp", error) != 1440054) {
    return Fail("chart.bmp is not 1,440,054 bytes");
  }

  korvel::RasterImage chart;
  if (!chart.LoadBmp("chart.bmp")) return Fail("LoadBmp refused chart.bmp");
  if (chart.Width() != 800 || chart.Height() != 600 || chart.BitDepth() != 24) {
    return Fail("chart.bmp is not an 800 x 600, 24-bit picture");
  }
  if (!SameColor(chart.ReadPixel(0, 0), 255, 255, 255)) return Fail("the canvas is not white");
  if (!SameColor(chart.ReadPixel(799, 590), 255, 0, 0)) return Fail("no blue horizontal axis");
  if (!SameColor(chart.ReadPixel(10, 10), 255, 0, 0)) return Fail("no blue vertical axis");
  // The bar of 4.5 (scale 1/5.5) reaches up to row 107.
  bool red = false;
  for (int x = 0; x < 800; ++x) red = red || SameColor(chart.ReadPixel(x, 200), 0, 0, 255);
  if (!red) return Fail("no red bar reaches row 200");

  if (!chart.SaveBmp("copy.bmp")) return Fail("SaveBmp failed");
  if (ReadAll("copy.bmp") != ReadAll("chart.bmp")) return Fail("the saved copy differs");

#ifdef KORVEL_HAS_PNG
  // The chart as PNG: three colours, so a small palette file that loads
  // back to the same pixels.
  if (!korvel::SavePng(chart, "chart.png").Ok()) return Fail("SavePng failed");
  if (std::filesystem::file_size("chart.png", error) > 4096) return Fail("chart.png is not small");
  korvel::RasterImage fromPng;
  if (!korvel::LoadPng("chart.png", fromPng).Ok()) return Fail("LoadPng refused chart.png");
  for (int x = 0; x < 800; ++x) {
    for (int y = 0; y < 600; ++y) {
      const korvel::ColorQuad a = chart.ReadPixel(x, y), b = fromPng.ReadPixel(x, y);
      if (a.blue != b.blue || a.green != b.green || a.red != b.red) {
        return Fail("chart.png does not hold the chart's pixels");
      }
    }
  }
#endif

  // The checked chart API: the same values from memory, the same bytes.
  korvel::Chart checked;
  const char text[] = "3\n-1\n4.5\n0\n";
  korvel::ChartReport report =
      checked.Draw(korvel::ChartKind::kBar, korvel::ChartValues::FromText(text, sizeof text - 1));
  if (!report.Ok() || report.valuesPlotted != 4) return Fail("the checked chart was not drawn");
  std::vector<std::uint8_t> encoded;
  report = checked.Encode(encoded);
  const std::vector<char> written = ReadAll("chart.bmp");
  if (!report.Ok() ||
      !std::equal(encoded.begin(), encoded.end(), written.begin(), written.end(),
                  [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); })) {
    return Fail("the checked chart differs from the GraphBar chart");
  }

  std::printf("consumer: chart drawn, loaded and saved again with KorvelGraphLine\n");
  return 0;
}
