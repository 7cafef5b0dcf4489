// SPDX-License-Identifier: MIT
//
// The C interface: each function checks its arguments, calls the C++ chart
// API and copies its report into the caller's struct. Nothing escapes as an
// exception.
#include "korvelgraphline/chart_c.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "korvelgraphline/chart.h"

// The opaque handle C callers hold. It wraps one Chart, so the canvas and the report of the last
// drawing persist between a draw call and the save, encode or copy calls that follow it.
struct korvel_chart {
  korvel::Chart chart;
};

namespace {

using korvel::Chart;
using korvel::ChartFormat;
using korvel::ChartKind;
using korvel::ChartReport;
using korvel::ChartStatus;
using korvel::ChartValues;

// ToC, and the casts of kind and format further down, pass numbers straight across between the two
// enumerations. That is only right while both number alike, so a mismatch stops the build instead
// of mislabelling a status.
static_assert(static_cast<int>(ChartStatus::kOk) == KORVEL_OK &&
                  static_cast<int>(ChartStatus::kSourceMissing) == KORVEL_SOURCE_MISSING &&
                  static_cast<int>(ChartStatus::kSourceUnreadable) == KORVEL_SOURCE_UNREADABLE &&
                  static_cast<int>(ChartStatus::kNoMemory) == KORVEL_NO_MEMORY &&
                  static_cast<int>(ChartStatus::kNotWritten) == KORVEL_NOT_WRITTEN &&
                  static_cast<int>(ChartStatus::kInvalidArgument) == KORVEL_INVALID_ARGUMENT,
              "one numbering for both interfaces");
static_assert(static_cast<int>(ChartKind::kBar) == KORVEL_CHART_BAR &&
                  static_cast<int>(ChartKind::kLine) == KORVEL_CHART_LINE,
              "one numbering for both interfaces");
static_assert(static_cast<int>(ChartFormat::kBmp) == KORVEL_FORMAT_BMP,
              "one numbering for both interfaces");
#ifdef KORVEL_HAS_PNG
static_assert(static_cast<int>(ChartFormat::kPng) == KORVEL_FORMAT_PNG,
              "one numbering for both interfaces");
#endif
// kRgbBytes and BmpRowsToRgb are written with the C constants but read a file the C++ side built
// at its own size, so the two sets must agree.
static_assert(korvel::kChartBmpBytes == KORVEL_CHART_BMP_BYTES &&
                  korvel::kMaxChartValues == KORVEL_MAX_CHART_VALUES &&
                  korvel::kChartWidth == KORVEL_CHART_WIDTH &&
                  korvel::kChartHeight == KORVEL_CHART_HEIGHT,
              "one set of limits for both interfaces");

// The size the caller's buffer needs for korvel_chart_copy_pixels: three bytes a pixel, no row
// padding. For an 800 x 600 chart that is 3 * 800 * 600 = 1,440,000 bytes.
constexpr std::size_t kRgbBytes = 3 * KORVEL_CHART_WIDTH * KORVEL_CHART_HEIGHT;

korvel_status ToC(ChartStatus status) { return static_cast<korvel_status>(status); }

// Copies report into out, when there is one, and gives its status.
korvel_status Finish(const ChartReport& report, korvel_chart_report* out) {
  // out may be null; the caller then learns only the returned status.
  if (out != nullptr) {
    out->source = ToC(report.source);
    out->source_error = report.sourceError;
    out->image = ToC(report.image);
    out->image_error = report.imageError;
    out->bytes_written = report.bytesWritten;
    out->lines_read = report.linesRead;
    out->values_plotted = report.valuesPlotted;
    out->maximum = report.maximum;
    out->scale = report.scale;
  }
  return ToC(report.Status());
}

// A report of nothing done, for refused arguments.
korvel_status Refuse(korvel_chart_report* out) { return Finish(ChartReport(), out); }

// For an exception caught at the boundary: a fresh report whose image part says there was no
// memory, keeping nothing of the chart's own report.
korvel_status RunOutOfMemory(korvel_chart_report* out) {
  ChartReport report;
  report.image = ChartStatus::kNoMemory;
  report.imageError = ENOMEM;
  return Finish(report, out);
}

// Checked before read() runs, so an unknown kind never opens a file or reads a stream.
bool KnownKind(int kind) { return kind == KORVEL_CHART_BAR || kind == KORVEL_CHART_LINE; }

bool KnownFormat(int format) {
#ifdef KORVEL_HAS_PNG
  if (format == KORVEL_FORMAT_PNG) return true;
#endif
  return format == KORVEL_FORMAT_BMP;
}

// Draws from the values that read() gives. An unknown kind reads nothing;
// the drawing refuses it and leaves the chart holding nothing.
template <typename ReadValues>
korvel_status DrawFrom(korvel_chart* chart, int kind, korvel_chart_report* report,
                       ReadValues read) {
  if (chart == nullptr) return Refuse(report);
  try {
    const ChartKind chartKind = static_cast<ChartKind>(kind);
    // An unknown kind is still cast and passed on with empty values; Draw finds no plotting step
    // for it and reports its image as kInvalidArgument.
    return Finish(chart->chart.Draw(chartKind, KnownKind(kind) ? read() : ChartValues()), report);
  } catch (...) {
    // The C++ interface does not throw; this keeps the promise regardless.
    return RunOutOfMemory(report);
  }
}

// Rows of the BMP file (bottom row first, blue, green, red) as rows of
// red, green, blue, top row first.
void BmpRowsToRgb(const std::uint8_t* bmp, unsigned char* rgb) {
  const std::size_t rowBytes = 3 * KORVEL_CHART_WIDTH;
  // The pixel rows are the file's last rowBytes * height bytes, so counting back from the file
  // size skips the headers whatever their length. This relies on unpadded rows, which BuildFile's
  // static_assert checks for the canvas.
  const std::uint8_t* rows = bmp + (KORVEL_CHART_BMP_BYTES - rowBytes * KORVEL_CHART_HEIGHT);
  for (int y = 0; y < KORVEL_CHART_HEIGHT; ++y) {
    // The BMP file stores the bottom row first, so output row y comes from file row height - 1 -
    // y; output row 0 reads the file's last row.
    const std::uint8_t* in = rows + (KORVEL_CHART_HEIGHT - 1 - y) * rowBytes;
    unsigned char* out = rgb + y * rowBytes;
    for (std::size_t i = 0; i < rowBytes; i += 3) {
      // Each pixel's bytes are swapped end for end: the file's blue, green, red become red, green,
      // blue.
      out[i] = in[i + 2];
      out[i + 1] = in[i + 1];
      out[i + 2] = in[i];
    }
  }
}

// result with its image fields saying that there was no memory.
ChartReport NoMemoryFor(ChartReport result) {
  result.image = ChartStatus::kNoMemory;
  result.imageError = ENOMEM;
  // Cleared so a failed report never claims a size.
  result.bytesWritten = 0;
  return result;
}

// The BMP file of chart in a new block of its fixed size, encoded straight
// into the block.
korvel_status EncodeBmpBlock(Chart& chart, unsigned char** bytes, size_t* length,
                             korvel_chart_report* report) {
  // Checked before the allocation, so a chart with no successful drawing asks for no memory and
  // repeats the drawing's report.
  if (!chart.Drawn()) return Finish(chart.Report(), report);  // the drawing's failure
  auto* block = static_cast<unsigned char*>(std::malloc(KORVEL_CHART_BMP_BYTES));
  if (block == nullptr) return Finish(NoMemoryFor(chart.Report()), report);
  const ChartReport result = chart.Encode(block, KORVEL_CHART_BMP_BYTES, ChartFormat::kBmp);
  // On failure the block is freed and *bytes and *length stay as korvel_chart_encode cleared them.
  if (result.image != ChartStatus::kOk) {
    std::free(block);
    return Finish(result, report);
  }
  *bytes = block;
  *length = result.bytesWritten;
  return Finish(result, report);
}

}  // namespace

extern "C" {

// Null when there is no memory. The canvas is not made here; PrepareCanvas makes it on the first
// drawing.
korvel_chart* korvel_chart_create(void) { return new (std::nothrow) korvel_chart; }

void korvel_chart_destroy(korvel_chart* chart) { delete chart; }

korvel_status korvel_chart_draw_file(korvel_chart* chart, int kind, const char* path,
                                     korvel_chart_report* report) {
  return DrawFrom(chart, kind, report, [path] { return ChartValues::FromFile(path); });
}

korvel_status korvel_chart_draw_stream(korvel_chart* chart, int kind, FILE* stream,
                                       korvel_chart_report* report) {
  return DrawFrom(chart, kind, report, [stream] { return ChartValues::FromStream(stream); });
}

korvel_status korvel_chart_draw_text(korvel_chart* chart, int kind, const char* text, size_t length,
                                     korvel_chart_report* report) {
  return DrawFrom(chart, kind, report,
                  [text, length] { return ChartValues::FromText(text, length); });
}

korvel_status korvel_chart_draw_floats(korvel_chart* chart, int kind, const float* values,
                                       size_t count, korvel_chart_report* report) {
  return DrawFrom(chart, kind, report,
                  [values, count] { return ChartValues::FromFloats(values, count); });
}

korvel_status korvel_chart_save(korvel_chart* chart, const char* path, int format,
                                korvel_chart_report* report) {
  // Refused here with an empty report, rather than with the report of the last drawing that Save
  // would repeat.
  if (chart == nullptr || path == nullptr || !KnownFormat(format)) return Refuse(report);
  try {
    return Finish(chart->chart.Save(path, static_cast<ChartFormat>(format)), report);
  } catch (...) {
    return RunOutOfMemory(report);
  }
}

korvel_status korvel_chart_encode(korvel_chart* chart, int format, unsigned char** bytes,
                                  size_t* length, korvel_chart_report* report) {
  // Cleared first, so every failure path below leaves the caller's pointer null and length zero.
  if (bytes != nullptr) *bytes = nullptr;
  if (length != nullptr) *length = 0;
  if (chart == nullptr || bytes == nullptr || length == nullptr || !KnownFormat(format)) {
    return Refuse(report);
  }
  try {
    // A BMP is encoded straight into a malloc block of its fixed size. Other formats go into a
    // vector and are copied into a malloc block of the vector's size, because the caller frees
    // with korvel_free.
    if (format == KORVEL_FORMAT_BMP) return EncodeBmpBlock(chart->chart, bytes, length, report);
    std::vector<std::uint8_t> encoded;
    ChartReport result = chart->chart.Encode(encoded, static_cast<ChartFormat>(format));
    if (result.image != ChartStatus::kOk) return Finish(result, report);
    auto* block = static_cast<unsigned char*>(std::malloc(encoded.size()));
    if (block == nullptr) return Finish(NoMemoryFor(result), report);
    std::memcpy(block, encoded.data(), encoded.size());
    *bytes = block;
    *length = encoded.size();
    return Finish(result, report);
  } catch (...) {
    return RunOutOfMemory(report);
  }
}

// Frees blocks from korvel_chart_encode, all of which come from std::malloc.
void korvel_free(void* bytes) { std::free(bytes); }

korvel_status korvel_chart_copy_pixels(korvel_chart* chart, unsigned char* rgb, size_t size,
                                       korvel_chart_report* report) {
  if (chart == nullptr || rgb == nullptr || size < kRgbBytes) return Refuse(report);
  try {
    std::vector<std::uint8_t> bmp;
    // The pixels come by way of a whole BMP file, which BmpRowsToRgb then reorders and reverses
    // into the caller's buffer.
    ChartReport result = chart->chart.Encode(bmp, ChartFormat::kBmp);
    if (result.image != ChartStatus::kOk) return Finish(result, report);
    BmpRowsToRgb(bmp.data(), rgb);
    result.bytesWritten = 0;  // no file was made
    return Finish(result, report);
  } catch (...) {
    return RunOutOfMemory(report);
  }
}

korvel_status korvel_chart_status(const korvel_chart_report* report) {
  if (report == nullptr) return KORVEL_INVALID_ARGUMENT;
  // The image status wins; the source status shows only when the image part succeeded.
  return report->image != KORVEL_OK ? report->image : report->source;
}

const char* korvel_status_text(int status) {
  // A number outside the enumeration falls through ChartStatusText's switch to "unknown status".
  return korvel::ChartStatusText(static_cast<ChartStatus>(status));
}

}  // extern "C"
