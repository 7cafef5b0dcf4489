// SPDX-License-Identifier: MIT
//
// chart_call_loop file|floats VALUES OUT COUNT: COUNT chart calls of the
// checked chart API, timed inside the process, the C++ peer of the Python
// module in bench/python_chart_vs_cpp.py. Prints the seconds per call.
//
//   file    a bar chart of the value file VALUES, saved to OUT
//   floats  a bar chart of VALUES' numbers, parsed once beforehand, encoded
//           into memory (OUT is not written)
//
// All calls draw on one Chart, as each thread of the Python module keeps one.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "korvelgraphline/chart.h"

namespace {

// One chart for every call, as each Python thread keeps one.
bool DrawFile(korvel::Chart& chart, const char* values, const char* out) {
  chart.Draw(korvel::ChartKind::kBar, korvel::ChartValues::FromFile(values));
  return chart.Save(out).Ok();
}

bool DrawFloats(korvel::Chart& chart, const korvel::ChartValues& parsed) {
  // The numbers arrive as floats, as from a NumPy array.
  const korvel::ChartValues values = korvel::ChartValues::FromFloats(
      parsed.Values(), static_cast<std::size_t>(parsed.ValueCount()));
  chart.Draw(korvel::ChartKind::kBar, values);
  // A new block for each chart's bytes, as the module makes a new bytes
  // object for each, encoded into in place.
  std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[korvel::kChartBmpBytes]);
  const korvel::ChartReport report = chart.Encode(bytes.get(), korvel::kChartBmpBytes);
  return report.Ok() && report.bytesWritten == korvel::kChartBmpBytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: chart_call_loop file|floats VALUES OUT COUNT\n");
    return 2;
  }
  const bool fromFile = std::strcmp(argv[1], "file") == 0;
  const char* values = argv[2];
  const char* out = argv[3];
  const int count = std::atoi(argv[4]);
  const korvel::ChartValues parsed = korvel::ChartValues::FromFile(values);

  korvel::Chart chart;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    if (!(fromFile ? DrawFile(chart, values, out) : DrawFloats(chart, parsed))) {
      std::fprintf(stderr, "chart_call_loop: call %d failed\n", i);
      return 1;
    }
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("%.9f\n", elapsed.count() / count);
  return 0;
}
