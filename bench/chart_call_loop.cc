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
// Each call uses a new Chart, as each call of the Python module does.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "korvelgraphline/chart.h"

namespace {

bool DrawFile(const char* values, const char* out) {
  korvel::Chart chart;
  chart.Draw(korvel::ChartKind::kBar, korvel::ChartValues::FromFile(values));
  return chart.Save(out).Ok();
}

bool DrawFloats(const korvel::ChartValues& parsed) {
  // The numbers arrive as floats, as from a NumPy array.
  const korvel::ChartValues values =
      korvel::ChartValues::FromFloats(parsed.Values(), static_cast<std::size_t>(parsed.ValueCount()));
  korvel::Chart chart;
  chart.Draw(korvel::ChartKind::kBar, values);
  std::vector<std::uint8_t> bytes;
  return chart.Encode(bytes).Ok() && bytes.size() == korvel::kChartBmpBytes;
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

  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    if (!(fromFile ? DrawFile(values, out) : DrawFloats(parsed))) {
      std::fprintf(stderr, "chart_call_loop: call %d failed\n", i);
      return 1;
    }
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("%.9f\n", elapsed.count() / count);
  return 0;
}
