// SPDX-License-Identifier: MIT
//
// ChartValues: the value sources of the checked chart API, all read by the
// value-file reader, and floats taken as they are.
#include <cerrno>
#include <cmath>
#include <cstring>

#include "chart/value_file.h"
#include "korvelgraphline/chart.h"

namespace korvel {

static_assert(kMaxValueLines == chart::kSeriesCapacity, "one limit for every text source");

namespace {

// Where a failed read leaves the values: a file that does not exist is
// missing; one that exists but cannot be opened or read is unreadable.
ChartStatus SourceStatus(const chart::ReadOutcome& outcome) {
  switch (outcome.result) {
    case chart::ReadOutcome::kRead:
      return ChartStatus::kOk;
    case chart::ReadOutcome::kNotOpened:
      return outcome.error == ENOENT || outcome.error == ENOTDIR ? ChartStatus::kSourceMissing
                                                                 : ChartStatus::kSourceUnreadable;
    case chart::ReadOutcome::kReadFailed:
      break;
  }
  return ChartStatus::kSourceUnreadable;
}

}  // namespace

ChartValues::ChartValues() = default;

// Shared by the text sources: the series and how its reading ended.
class ValueReading {
 public:
  static ChartValues Finish(const chart::ValueSeries& series, const chart::ReadOutcome& outcome) {
    ChartValues values;
    values.status_ = SourceStatus(outcome);
    if (values.status_ != ChartStatus::kOk) {
      values.error_ = outcome.error;
      return values;  // no values at all
    }
    std::memcpy(values.entries_, series.entries, sizeof(float) * series.count);
    values.linesRead_ = series.count;
    // The last entry read is never plotted.
    values.valueCount_ = series.count > 0 ? series.count - 1 : 0;
    return values;
  }
  static ChartValues Refused() {
    ChartValues values;
    values.status_ = ChartStatus::kInvalidArgument;
    values.error_ = EINVAL;
    return values;
  }
};

ChartValues ChartValues::FromFile(const char* path) {
  if (path == nullptr) return ValueReading::Refused();
  chart::ValueSeries series;
  const chart::ReadOutcome outcome = chart::ReadValueFile(path, series);
  return ValueReading::Finish(series, outcome);
}

ChartValues ChartValues::FromStream(std::FILE* stream) {
  if (stream == nullptr) return ValueReading::Refused();
  chart::ValueSeries series;
  const chart::ReadOutcome outcome = chart::ReadValueStream(stream, series);
  return ValueReading::Finish(series, outcome);
}

ChartValues ChartValues::FromText(const char* text, std::size_t length) {
  if (text == nullptr && length != 0) return ValueReading::Refused();
  chart::ValueSeries series;
  const chart::ReadOutcome outcome = chart::ReadValueText(text, length, series);
  return ValueReading::Finish(series, outcome);
}

ChartValues ChartValues::FromFloats(const float* values, std::size_t count) {
  if ((values == nullptr && count != 0) || count > static_cast<std::size_t>(kMaxChartValues)) {
    return ValueReading::Refused();
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return ValueReading::Refused();
  }
  ChartValues chartValues;
  if (count > 0) std::memcpy(chartValues.entries_, values, sizeof(float) * count);
  chartValues.valueCount_ = static_cast<int>(count);
  return chartValues;
}

}  // namespace korvel
