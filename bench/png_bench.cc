// SPDX-License-Identifier: MIT
//
// PNG encoding of a chart: the chart canvas's own encoder (what a PNG
// chart costs) and EncodePng of the same pixels as an 800 x 600 24-bit
// RasterImage (which first counts the colours). Each iteration encodes into
// memory; the size of the file is reported as the counter "bytes".
//
//   png_bench VALUES.txt [--benchmark_...]
//
// bench/png_vs_pillow.py runs it beside Pillow's PNG encoder on the same
// pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "chart/chart_canvas.h"
#include "chart/plot.h"
#include "chart/value_file.h"
#include "korvelgraphline/png.h"
#include "korvelgraphline/raster_image.h"

namespace {

using korvel::chart::ChartCanvas;

const char* valueFile = nullptr;

// Draws the chart of the value file on canvas, as GraphBar or GraphLine.
void DrawChart(ChartCanvas& canvas, bool bars) {
  using namespace korvel::chart;
  ValueSeries series;
  ReadValueFile(valueFile, series);
  DrawAxes(canvas);
  if (series.count >= 2) {
    (bars ? PlotBars : PlotLine)(canvas, korvel::ColorQuad{0, 0, 255, 0}, series.entries,
                                 series.count - 1, ComputeScale(series.entries, series.count));
  }
}

void BM_ChartEncodePng(benchmark::State& state, bool bars) {
  ChartCanvas canvas;
  DrawChart(canvas, bars);
  std::vector<std::uint8_t> file;
  for (auto _ : state) {
    if (!canvas.EncodePng(file)) state.SkipWithError("EncodePng failed");
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["bytes"] = static_cast<double>(file.size());
}

void BM_ImageEncodePng(benchmark::State& state, bool bars) {
  ChartCanvas canvas;
  DrawChart(canvas, bars);
  std::vector<std::uint8_t> file;
  korvel::RasterImage image;
  if (!canvas.EncodePng(file) || !korvel::DecodePng(file.data(), file.size(), image).Ok() ||
      !image.ChangeBitDepth(24)) {
    state.SkipWithError("no chart image");
    return;
  }
  for (auto _ : state) {
    if (!korvel::EncodePng(image, file).Ok()) state.SkipWithError("EncodePng failed");
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["bytes"] = static_cast<double>(file.size());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: png_bench VALUES.txt [--benchmark_...]\n");
    return 2;
  }
  valueFile = argv[1];
  for (const bool bars : {true, false}) {
    const char* kind = bars ? "bar" : "line";
    benchmark::RegisterBenchmark((std::string("BM_ChartEncodePng/") + kind).c_str(),
                                 BM_ChartEncodePng, bars)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_ImageEncodePng/") + kind).c_str(),
                                 BM_ImageEncodePng, bars)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
