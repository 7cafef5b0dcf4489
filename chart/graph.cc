// SPDX-License-Identifier: MIT
//
// The two exported chart entry points: a checked chart from the value file,
// saved as BMP, with the report dropped, since these functions return 999
// whatever happens.
#include "korvelgraphline/graph.h"

#include "chart/wide_path.h"
#include "korvelgraphline/chart.h"

namespace {

constexpr int kChartResult = 999;

int ServeChartRequest(const wchar_t* valueFile, const wchar_t* imageFile, korvel::ChartKind kind) {
  using namespace korvel;
  try {
    // A null value file gives no values, like a missing one: the axes are
    // drawn all the same. A null image file is refused by Save, and without
    // memory for the canvas nothing is saved.
    Chart chart;
    chart.Draw(kind, valueFile != nullptr
                         ? ChartValues::FromFile(chart::NarrowPath(valueFile).get())
                         : ChartValues());
    chart.Save(chart::NarrowPath(imageFile).get(), ChartFormat::kBmp);
  } catch (...) {
    // Nothing may cross the C boundary; the missing file tells the caller.
  }
  return kChartResult;
}

}  // namespace

extern "C" int GraphBar(const wchar_t* valueFile, const wchar_t* imageFile) {
  return ServeChartRequest(valueFile, imageFile, korvel::ChartKind::kBar);
}

extern "C" int GraphLine(const wchar_t* valueFile, const wchar_t* imageFile) {
  return ServeChartRequest(valueFile, imageFile, korvel::ChartKind::kLine);
}
