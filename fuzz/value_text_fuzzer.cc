// SPDX-License-Identifier: MIT
//
// Value text in memory, checked against the same bytes read as a value
// file, then drawn and encoded; and the C chart interface's argument checks
// with arguments made from the input (any kind and format number, null
// pointers, lengths, floats that may be NaN or too many).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_file.h"
#include "korvelgraphline/chart.h"
#include "korvelgraphline/chart_c.h"

namespace {

using korvel::fuzz::Require;

bool SameValues(const korvel::ChartValues& a, const korvel::ChartValues& b) {
  return a.Status() == b.Status() && a.Error() == b.Error() && a.LinesRead() == b.LinesRead() &&
         a.ValueCount() == b.ValueCount() &&
         std::memcmp(a.Values(), b.Values(), sizeof(float) * a.ValueCount()) == 0;
}

// The text source: the same values as the file of those bytes, and a chart
// whose report agrees with them.
void CheckText(const std::uint8_t* data, std::size_t size) {
  static const std::string path = korvel::fuzz::ScratchPath(".values.txt");
  korvel::fuzz::WriteInput(path, data, size);
  const auto text = korvel::ChartValues::FromText(reinterpret_cast<const char*>(data), size);
  const auto file = korvel::ChartValues::FromFile(path.c_str());
  Require(text.Status() == korvel::ChartStatus::kOk, "text is always read");
  Require(SameValues(text, file), "text and file give the same values");
  Require(text.LinesRead() >= 1 && text.LinesRead() <= korvel::kMaxValueLines, "lines read");
  Require(text.ValueCount() == text.LinesRead() - 1, "the last entry is not plotted");

  korvel::Chart chart;
  const korvel::ChartKind kind = size % 2 == 0 ? korvel::ChartKind::kBar : korvel::ChartKind::kLine;
  const korvel::ChartReport report = chart.Draw(kind, text);
  Require(report.Ok(), "drawn");
  Require(report.valuesPlotted == text.ValueCount(), "values plotted");
  Require(report.maximum >= 0.0f && report.scale == 1.0f / (report.maximum + 1.0f), "scale");
  std::vector<std::uint8_t> encoded;
  Require(chart.Encode(encoded).bytesWritten == korvel::kChartBmpBytes, "encoded");
  Require(encoded.size() == korvel::kChartBmpBytes && encoded[0] == 'B', "a BMP file");
}

// Reads a little-endian int from the input, or 0 past its end.
int IntAt(const std::uint8_t* data, std::size_t size, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4 && offset + i < size; ++i)
    value |= std::uint32_t{data[offset + i]} << (8 * i);
  return static_cast<int>(value);
}

// The C interface: the first byte chooses which pointers are null, the next
// four the kind and the four after the format; the rest is text and floats.
void CheckCArguments(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t choice = size > 0 ? data[0] : 0;
  const int kind = (choice & 0x30) == 0 ? choice & 1 : IntAt(data, size, 1);
  const int format = (choice & 0xC0) == 0 ? KORVEL_FORMAT_BMP : IntAt(data, size, 5);
  const bool kindKnown = kind == KORVEL_CHART_BAR || kind == KORVEL_CHART_LINE;
  bool formatKnown = format == KORVEL_FORMAT_BMP;
#ifdef KORVEL_HAS_PNG
  formatKnown = formatKnown || format == KORVEL_FORMAT_PNG;
#endif
  const char* text = reinterpret_cast<const char*>(data);
  std::vector<float> floats(size / sizeof(float));
  if (!floats.empty()) std::memcpy(floats.data(), data, floats.size() * sizeof(float));

  korvel_chart* chart = (choice & 1) != 0 && (choice & 2) != 0 ? nullptr : korvel_chart_create();
  const bool haveChart = chart != nullptr;
  korvel_chart_report report;
  korvel_chart_report* reportOut = (choice & 4) != 0 ? nullptr : &report;

  // Text: null with the input's length.
  const bool nullText = (choice & 8) != 0 && size > 0;
  korvel_status status =
      korvel_chart_draw_text(chart, kind, nullText ? nullptr : text, size, reportOut);
  const bool textValid = haveChart && kindKnown && !nullText;
  Require((status == KORVEL_INVALID_ARGUMENT) == !textValid, "draw_text checks");
  if (textValid) Require(status == KORVEL_OK, "valid text is drawn");

  // Floats: too many, not finite, or null with a count.
  const bool nullFloats = (choice & 0x40) != 0 && !floats.empty();
  status = korvel_chart_draw_floats(chart, kind, nullFloats ? nullptr : floats.data(),
                                    floats.size(), reportOut);
  bool floatsValid = haveChart && kindKnown && !nullFloats &&
                     floats.size() <= static_cast<std::size_t>(KORVEL_MAX_CHART_VALUES);
  for (float value : floats) floatsValid = floatsValid && std::isfinite(value);
  Require((status == KORVEL_INVALID_ARGUMENT) == !floatsValid, "draw_floats checks");

  // Encoding: a refused drawing leaves nothing to encode.
  unsigned char* bytes = nullptr;
  std::size_t length = 0;
  const bool nullLength = (choice & 0x80) != 0 && (choice & 0x10) != 0;
  status = korvel_chart_encode(chart, format, &bytes, nullLength ? nullptr : &length, reportOut);
  const bool encodeValid = floatsValid && formatKnown && !nullLength;
  Require((status == KORVEL_OK) == encodeValid, "encode checks");
  Require((bytes != nullptr) == encodeValid, "a block only on success");
  if (encodeValid && format == KORVEL_FORMAT_BMP)
    Require(length == KORVEL_CHART_BMP_BYTES, "BMP length");
  if (encodeValid) Require(length > 8 && length <= KORVEL_CHART_BMP_BYTES, "encoded length");
  korvel_free(bytes);

  status = korvel_chart_copy_pixels(chart, nullptr, 0, reportOut);
  Require(status == KORVEL_INVALID_ARGUMENT, "copy_pixels checks");
  korvel_chart_destroy(chart);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckText(data, size);
  CheckCArguments(data, size);
  return 0;
}
