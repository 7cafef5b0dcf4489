// SPDX-License-Identifier: MIT
//
// Chart: drawing a chart of values on its own canvas, and the three ways out
// of it (a file, a buffer, a RasterImage), each reported. BMP and, where
// the library has it, PNG.
#include "korvelgraphline/chart.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "chart/chart_canvas.h"
#include "chart/plot.h"
#include "image/bmp_writing.h"

namespace korvel {
namespace {

using chart::ChartCanvas;

using PlotStep = void (*)(ChartCanvas&, ColorQuad, const float*, int, const chart::ChartScale&);

// The plotting step of kind; null for a kind that does not exist.
PlotStep PlotStepOf(ChartKind kind) {
  switch (kind) {
    case ChartKind::kBar:
      return chart::PlotBars;
    case ChartKind::kLine:
      return chart::PlotLine;
  }
  return nullptr;
}

bool KnownFormat(ChartFormat format) {
#ifdef KORVEL_HAS_PNG
  if (format == ChartFormat::kPng) return true;
#endif
  return format == ChartFormat::kBmp;
}

// The chart's file in format, which is known: false when there is no memory
// for it.
bool EncodeFile(ChartCanvas& canvas, ChartFormat format, std::vector<std::uint8_t>& out) {
#ifdef KORVEL_HAS_PNG
  if (format == ChartFormat::kPng) return canvas.EncodePng(out);
#endif
  (void)format;
  return canvas.EncodeBmp(out);
}

// The axes, then the values, if there are any.
void DrawValues(ChartCanvas& canvas, PlotStep plot, const ChartValues& values,
                ChartReport& report) {
  chart::DrawAxes(canvas);
  const int count = values.ValueCount();
  if (count == 0) return;
  // The geometry counts the entries read, the unplotted last one included.
  const chart::ChartScale scale = chart::ComputeScale(values.Values(), count + 1);
  const ColorQuad red = {0, 0, 255, 0};
  plot(canvas, red, values.Values(), count, scale);
  report.valuesPlotted = count;
  report.maximum = scale.maximum;
  report.scale = scale.scale;
}

}  // namespace

const char* ChartStatusText(ChartStatus status) {
  switch (status) {
    case ChartStatus::kOk:
      return "ok";
    case ChartStatus::kSourceMissing:
      return "value source missing";
    case ChartStatus::kSourceUnreadable:
      return "value source unreadable";
    case ChartStatus::kNoMemory:
      return "no memory";
    case ChartStatus::kNotWritten:
      return "image not written";
    case ChartStatus::kInvalidArgument:
      return "invalid argument";
  }
  return "unknown status";
}

Chart::Chart() = default;
Chart::~Chart() = default;
Chart::Chart(Chart&& other) noexcept = default;
Chart& Chart::operator=(Chart&& other) noexcept = default;

ChartReport Chart::Draw(ChartKind kind, const ChartValues& values) {
  // Until the drawing is done the report's image is kInvalidArgument, so
  // the chart shows no picture whatever its canvas holds (see Drawn()).
  report_ = ChartReport();
  report_.source = values.Status();
  report_.sourceError = values.Error();
  report_.linesRead = values.LinesRead();

  // Refused values or an unknown kind draw nothing: image kInvalidArgument.
  const PlotStep plot = PlotStepOf(kind);
  if (plot == nullptr || values.Status() == ChartStatus::kInvalidArgument) return report_;

  if (!PrepareCanvas()) {
    report_.image = ChartStatus::kNoMemory;
    report_.imageError = ENOMEM;
    return report_;
  }
  DrawValues(*canvas_, plot, values, report_);
  report_.image = ChartStatus::kOk;
  report_.imageError = 0;
  return report_;
}

bool Chart::PrepareCanvas() {
  // A canvas kept from an earlier drawing is repainted rather than made
  // again: the same bytes, with no memory asked for or handed back (and
  // then faulted in page by page) on every chart.
  if (canvas_ != nullptr) {
    canvas_->Clear();
    return true;
  }
  std::unique_ptr<ChartCanvas> canvas(new (std::nothrow) ChartCanvas);
  if (canvas == nullptr || !canvas->Valid()) return false;
  canvas_ = std::move(canvas);
  return true;
}

bool Chart::Drawn() const { return canvas_ != nullptr && report_.image == ChartStatus::kOk; }

ChartReport Chart::Output(ChartStatus image, int imageError, std::size_t bytesWritten) const {
  ChartReport report = report_;
  report.image = image;
  report.imageError = imageError;
  report.bytesWritten = bytesWritten;
  return report;
}

ChartReport Chart::Save(const char* path, ChartFormat format) {
  if (!Drawn()) return report_;  // the failure of the drawing, repeated
  if (path == nullptr || !KnownFormat(format)) {
    return Output(ChartStatus::kInvalidArgument, EINVAL, 0);
  }
  std::size_t bytes = kChartBmpBytes;
  bool written = false;
  errno = 0;
  if (format == ChartFormat::kBmp) {
    // The canvas holds its BMP file, so only the write itself can fail.
    written = canvas_->SaveBmp(path);
  } else {
    std::vector<std::uint8_t> file;
    if (!EncodeFile(*canvas_, format, file)) return Output(ChartStatus::kNoMemory, ENOMEM, 0);
    bytes = file.size();
    errno = 0;
    written = WriteWholeFile(path, file.data(), file.size());
  }
  if (!written) return Output(ChartStatus::kNotWritten, errno != 0 ? errno : EIO, 0);
  return Output(ChartStatus::kOk, 0, bytes);
}

ChartReport Chart::Encode(std::vector<std::uint8_t>& out, ChartFormat format) {
  if (!Drawn()) return report_;
  if (!KnownFormat(format)) return Output(ChartStatus::kInvalidArgument, EINVAL, 0);
  if (!EncodeFile(*canvas_, format, out)) return Output(ChartStatus::kNoMemory, ENOMEM, 0);
  return Output(ChartStatus::kOk, 0, out.size());
}

ChartReport Chart::Encode(std::uint8_t* buffer, std::size_t capacity, ChartFormat format) {
  if (!Drawn()) return report_;
  if (buffer == nullptr || !KnownFormat(format)) {
    return Output(ChartStatus::kInvalidArgument, EINVAL, 0);
  }
  if (format == ChartFormat::kBmp) {
    // The BMP file is built straight into the buffer, in one pass.
    if (capacity < kChartBmpBytes) return Output(ChartStatus::kInvalidArgument, EINVAL, 0);
    if (!canvas_->EncodeBmp(buffer)) return Output(ChartStatus::kNoMemory, ENOMEM, 0);
    return Output(ChartStatus::kOk, 0, kChartBmpBytes);
  }
  std::vector<std::uint8_t> file;
  if (!EncodeFile(*canvas_, format, file)) return Output(ChartStatus::kNoMemory, ENOMEM, 0);
  if (capacity < file.size()) return Output(ChartStatus::kInvalidArgument, EINVAL, 0);
  std::memcpy(buffer, file.data(), file.size());
  return Output(ChartStatus::kOk, 0, file.size());
}

ChartReport Chart::CopyToImage(RasterImage& image) {
  if (!Drawn()) return report_;
  if (!canvas_->CopyTo(image)) return Output(ChartStatus::kNoMemory, ENOMEM, 0);
  return Output(ChartStatus::kOk, 0, 0);
}

}  // namespace korvel
