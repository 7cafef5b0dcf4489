// SPDX-License-Identifier: MIT
//
// The checked chart API beside GraphBar, on the same 799 values: the same
// file-to-file chart through Chart (the cost of the report), and the steps
// a caller can now take apart: values from text in memory instead of a
// file, and the chart encoded into memory (BMP, and PNG where the library
// has it) or copied into a RasterImage instead of written to a file.
//
//   chart_api_bench [--benchmark_filter=...]   run from a directory on the
//                                               disk to measure (files go to ./)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "korvelgraphline/chart.h"
#include "korvelgraphline/graph.h"

namespace {

std::string ValueText() {
  std::string text;
  char line[32];
  for (int i = 0; i < 799; ++i) {
    std::snprintf(line, sizeof line, "%.4f\n", 50.0 + 40.0 * std::sin(i / 25.0) + (i % 7));
    text += line;
  }
  return text;
}

const std::string& Text() {
  static const std::string text = ValueText();
  return text;
}

const std::string& ValueFile() {
  static const std::string path = [] {
    const std::string name = "bench-api-values-" + std::to_string(getpid()) + ".txt";
    std::FILE* file = std::fopen(name.c_str(), "w");
    std::fwrite(Text().data(), 1, Text().size(), file);
    std::fclose(file);
    return name;
  }();
  return path;
}

std::string OutputName(const char* what) {
  return std::string("bench-api-") + what + "-" + std::to_string(getpid()) + ".bmp";
}

// Both write over the chart of the previous iteration, as a program
// drawing the same chart again would.
void BM_GraphBar(benchmark::State& state) {
  const std::string out = OutputName("legacy");
  const std::wstring values(ValueFile().begin(), ValueFile().end());
  const std::wstring wideOut(out.begin(), out.end());
  for (auto _ : state) benchmark::DoNotOptimize(GraphBar(values.c_str(), wideOut.c_str()));
  std::remove(out.c_str());
}

void BM_ChartFileToFile(benchmark::State& state) {
  const std::string out = OutputName("checked");
  for (auto _ : state) {
    korvel::Chart chart;
    chart.Draw(korvel::ChartKind::kBar, korvel::ChartValues::FromFile(ValueFile().c_str()));
    benchmark::DoNotOptimize(chart.Save(out.c_str()));
  }
  std::remove(out.c_str());
}

void BM_ChartTextToBmpBuffer(benchmark::State& state) {
  std::vector<std::uint8_t> buffer;
  for (auto _ : state) {
    korvel::Chart chart;
    chart.Draw(korvel::ChartKind::kBar,
               korvel::ChartValues::FromText(Text().data(), Text().size()));
    benchmark::DoNotOptimize(chart.Encode(buffer));
  }
}

#ifdef KORVEL_HAS_PNG
void BM_ChartTextToPngBuffer(benchmark::State& state) {
  std::vector<std::uint8_t> buffer;
  for (auto _ : state) {
    korvel::Chart chart;
    chart.Draw(korvel::ChartKind::kBar,
               korvel::ChartValues::FromText(Text().data(), Text().size()));
    benchmark::DoNotOptimize(chart.Encode(buffer, korvel::ChartFormat::kPng));
  }
  state.SetLabel(std::to_string(buffer.size()) + " bytes");
}
BENCHMARK(BM_ChartTextToPngBuffer)->Unit(benchmark::kMicrosecond);
#endif

void BM_ChartTextToImage(benchmark::State& state) {
  korvel::RasterImage image;
  for (auto _ : state) {
    korvel::Chart chart;
    chart.Draw(korvel::ChartKind::kBar,
               korvel::ChartValues::FromText(Text().data(), Text().size()));
    benchmark::DoNotOptimize(chart.CopyToImage(image));
  }
}

// The value sources alone.
void BM_ValuesFromFile(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(korvel::ChartValues::FromFile(ValueFile().c_str()).ValueCount());
  }
}

void BM_ValuesFromText(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        korvel::ChartValues::FromText(Text().data(), Text().size()).ValueCount());
  }
}

BENCHMARK(BM_GraphBar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChartFileToFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChartTextToBmpBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChartTextToImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValuesFromFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValuesFromText)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(ValueFile().c_str());
  return 0;
}
