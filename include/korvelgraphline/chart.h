// SPDX-License-Identifier: MIT
//
// Checked charts: the bar and line charts of GraphBar and GraphLine, drawn
// from a value file, an open stream, text in memory or floats already
// parsed, kept in a Chart, and saved to a path, encoded into memory or
// handed over as a RasterImage. Every step returns a ChartReport that says
// what happened and what was drawn.
//
//   korvel::Chart chart;
//   chart.Draw(korvel::ChartKind::kBar, korvel::ChartValues::FromFile("monthly.txt"));
//   korvel::ChartReport report = chart.Save("monthly.bmp");
//   if (!report.Ok()) { /* report.Status(), report.sourceError, report.imageError */ }
//
// The pictures are exactly those of GraphBar and GraphLine: for the same
// values, a chart saved or encoded as BMP holds the same 1,440,054 bytes
// that those functions write, and a PNG file and the RasterImage hold the
// same pixels.
//
// A value source that is missing or cannot be read gives no values, and the
// chart still shows its two axes, as GraphBar and GraphLine draw it. The
// report then says both: the source's failure (with the system's error
// number) in its source fields, and whether the chart was drawn and written
// in its image fields.
//
// Errors are results: nothing here throws or aborts, running out of memory
// is reported, and a failure is never reported as success.
//
// Thread safety: a ChartValues or Chart object belongs to one thread at a
// time; distinct objects may be used on distinct threads. Nothing is shared
// between objects; a Chart keeps only its own canvas between calls.
#ifndef KORVELGRAPHLINE_CHART_H_
#define KORVELGRAPHLINE_CHART_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "korvelgraphline/config.h"
#include "korvelgraphline/export.h"
#include "korvelgraphline/file_formats.h"
#include "korvelgraphline/raster_image.h"

namespace korvel {

namespace chart {
class ChartCanvas;
}  // namespace chart

// The chart's size, kChartWidth x kChartHeight and kChartBmpBytes as a BMP
// file, is in file_formats.h.

// A text source is read until kMaxValueLines entries are stored; the last
// entry read is never plotted, so a chart shows at most kMaxChartValues.
constexpr int kMaxValueLines = 800;
constexpr int kMaxChartValues = kMaxValueLines - 1;

enum class ChartKind : int {
  kBar = 0,   // one solid red bar per value, side by side from column 10
  kLine = 1,  // a red polyline through the values, from just above the axis
};

// The encodings a chart can be saved or encoded in. kPng exists only in
// builds with PNG support (KORVEL_HAS_PNG, see korvelgraphline/config.h).
enum class ChartFormat : int {
  kBmp = 0,  // the 24-bit BMP file of GraphBar and GraphLine
#ifdef KORVEL_HAS_PNG
  // A palette PNG file of the chart's colours at 2 bits a pixel, no
  // resolution, about 1 KB: exactly the pixels of the BMP file.
  kPng = 1,
#endif
};

// What happened to a value source or to a picture. The numbers are those of
// the C interface's korvel_status.
enum class ChartStatus : int {
  kOk = 0,
  // The value file does not exist (ENOENT, ENOTDIR): no values.
  kSourceMissing = 1,
  // The value file or stream exists but could not be opened or read
  // (EACCES, EISDIR, EIO, ...): no values, not even those read before the
  // failure.
  kSourceUnreadable = 2,
  // Memory for the canvas, a buffer or an image could not be had: nothing
  // was drawn or written, and the target is as it was.
  kNoMemory = 3,
  // The image could not be written to its path (ENOENT for a directory that
  // does not exist, EACCES, ENOSPC, ...): a file already at the path is
  // left as it was.
  kNotWritten = 4,
  // An argument was refused: a null pointer where one is needed, a length
  // or count out of range, a non-finite value, an unknown kind or format,
  // or a chart with nothing drawn. Nothing was read or written, and a
  // refused Draw leaves the chart holding nothing.
  kInvalidArgument = 5,
};

// A short English description of status ("value source missing"), never
// null. Thread-safe.
KORVEL_EXPORT const char* ChartStatusText(ChartStatus status);

// What a step did. A report carries the outcome for the values (source) and
// for the picture (image) apart, and what was drawn. Each outcome other than
// kOk comes with an error number: the system's for kSourceMissing,
// kSourceUnreadable and kNotWritten, ENOMEM for kNoMemory, EINVAL for
// kInvalidArgument; with kOk it is 0.
struct ChartReport {
  // kOk, kSourceMissing, kSourceUnreadable or kInvalidArgument. A missing
  // or unreadable source gives no values, and the chart shows its axes
  // only; refused values are not drawn at all.
  ChartStatus source = ChartStatus::kOk;
  int sourceError = 0;

  // kOk when the step did what it was asked (drawn; written to the path,
  // the buffer or the image), otherwise kNoMemory, kNotWritten or
  // kInvalidArgument.
  ChartStatus image = ChartStatus::kInvalidArgument;
  int imageError = EINVAL;
  std::size_t bytesWritten = 0;  // bytes of the saved or encoded file; else 0

  // What was drawn, with nothing plotted for a source that failed.
  int linesRead = 0;      // n: entries the reading loop took from a text
                          // source, the unplotted last one included; 0 for
                          // floats
  int valuesPlotted = 0;  // N: values drawn, at most kMaxChartValues
  float maximum = 0.0f;   // M: the largest plotted value, at least 0
  float scale = 1.0f;     // S = 1 / (M + 1): a value v lies on row
                          // 592 - (v x S) x 592

  // The picture's failure if it has one, else the source's.
  ChartStatus Status() const { return image != ChartStatus::kOk ? image : source; }
  // True when the values were read and the picture is where it was asked.
  bool Ok() const { return Status() == ChartStatus::kOk; }
};

// The values of one chart, read from a source. Holding them apart from the
// chart lets one set of values be drawn as a bar and a line chart.
//
// Text sources (a file, a stream, text in memory) are read as GraphBar and
// GraphLine read a value file: one decimal number per line, each line read
// up to its line break and at most 199 characters at a time, the last
// character of every read dropped before the longest decimal prefix is
// parsed (none gives 0; "inf", "nan" and hexadecimal text are not numbers;
// beyond the float range, the largest float of the sign). Reading stops at
// the end of the source or once kMaxValueLines entries are stored, and the
// last entry is never plotted: the lines that end in a line break are the
// values, at most kMaxChartValues of them, and a last line without a break
// is not plotted. Zero bytes and carriage returns are kept as they are.
//
// A ChartValues is about 3 KB, kept in the object itself: it takes no other
// memory and is cheap to copy.
class KORVEL_EXPORT ChartValues {
 public:
  // No values, status kOk: a chart of them shows its axes only.
  ChartValues();

  // The values of the value file at path. A file that does not exist gives
  // kSourceMissing, one that cannot be opened or read (a directory, no
  // permission, a read error) kSourceUnreadable, each with errno in
  // Error(); a null path kInvalidArgument. All of them give no values.
  static ChartValues FromFile(const char* path);

  // The values of an open stream (stdin, a pipe, a file), read from its
  // current position. The stream is not closed. It is read in blocks through
  // its own buffer: after kMaxValueLines entries it may have been read past
  // the last line used. A read error gives kSourceUnreadable with errno, a
  // stream whose error indicator is already set kSourceUnreadable with EIO
  // (and it is not read), a null stream kInvalidArgument.
  static ChartValues FromStream(std::FILE* stream);

  // The values of length bytes of text at text, parsed exactly as a value
  // file holding those bytes: zero bytes included, no line-break
  // translation, the same entries. Reading stops at kMaxValueLines entries,
  // so at most about 160 KB of the text is looked at. A null text with a
  // length of 0 is an empty text; with any other length, kInvalidArgument.
  static ChartValues FromText(const char* text, std::size_t length);

  // The values themselves: each float is one plotted value, in order, so
  // count floats draw the chart of a value file of count lines, each ending
  // in a line break, that parse to those floats (linesRead is 0). Refused
  // with kInvalidArgument, giving no values: count above kMaxChartValues,
  // a non-finite value, a null pointer with a count other than 0.
  static ChartValues FromFloats(const float* values, std::size_t count);

  // kOk, kSourceMissing, kSourceUnreadable or kInvalidArgument.
  ChartStatus Status() const { return status_; }
  // The error number that comes with Status(), as in a ChartReport.
  int Error() const { return error_; }
  // n: the entries read from a text source, the unplotted last one
  // included; 0 for floats and for a source that failed.
  int LinesRead() const { return linesRead_; }
  // N: the values a chart of these plots, at most kMaxChartValues.
  int ValueCount() const { return valueCount_; }
  // The N values, in order; valid as long as this object.
  const float* Values() const { return entries_; }

 private:
  friend class ValueReading;  // fills the values from a source

  // Room for every entry the reading loop stores, the unplotted last one
  // included.
  float entries_[kMaxValueLines] = {};
  int valueCount_ = 0;
  int linesRead_ = 0;
  ChartStatus status_ = ChartStatus::kOk;
  int error_ = 0;
};

// A drawn chart: its canvas (about 2 MB) and the report of its drawing.
// A new Chart holds nothing and takes no memory until it is drawn. Its
// first successful Draw takes the canvas, which the chart then keeps until
// it is destroyed or moved from: every later Draw repaints that canvas
// white and draws on it, asking for no memory, so a Chart drawn again and
// again (one per thread, say) costs no memory requests after the first. A
// chart moved from holds nothing and no memory afterwards; assigning it a
// new Chart() gives its memory back.
class KORVEL_EXPORT Chart {
 public:
  Chart();
  ~Chart();
  Chart(Chart&& other) noexcept;
  Chart& operator=(Chart&& other) noexcept;
  Chart(const Chart&) = delete;
  Chart& operator=(const Chart&) = delete;

  // Draws a chart of kind from values on a white canvas, replacing whatever
  // the chart held; the picture is the same whatever the chart drew before.
  // The report's source fields and linesRead are those of values;
  // valuesPlotted, maximum and scale say what was drawn. Values whose
  // source is missing or unreadable have none, and the chart shows its axes
  // only (image kOk). image is kNoMemory when a chart without a canvas
  // could not get one, kInvalidArgument for an unknown kind or values that
  // were refused (source kInvalidArgument). After a failed Draw the chart
  // holds no picture: Drawn() is false, and every later output step
  // repeats the failure, whatever was drawn before. A canvas it already had
  // is kept, for the next Draw.
  ChartReport Draw(ChartKind kind, const ChartValues& values);

  // True when the last Draw succeeded (and the chart was not moved from
  // since).
  bool Drawn() const;

  // The report of the last Draw; for a chart never drawn, image is
  // kInvalidArgument.
  const ChartReport& Report() const { return report_; }

  // Writes the chart to path in format, replacing the file there as a
  // whole: on success image is kOk and bytesWritten the file's size. A
  // file that cannot be written gives kNotWritten with errno in imageError
  // and leaves a file already at path as it was; no memory to encode a PNG
  // file gives kNoMemory and writes nothing; a null path or an unknown
  // format gives kInvalidArgument. The format is never taken from the
  // path's name. Only the image fields differ from Report().
  ChartReport Save(const char* path, ChartFormat format = ChartFormat::kBmp);

  // Replaces the contents of out with the chart's file in format, the bytes
  // Save would write: on success image is kOk and bytesWritten out.size().
  // No memory for them gives kNoMemory and an unknown format
  // kInvalidArgument, leaving out as it was.
  ChartReport Encode(std::vector<std::uint8_t>& out, ChartFormat format = ChartFormat::kBmp);

  // Writes the chart's file in format, the bytes Save would write, to the
  // capacity bytes at buffer, taking no memory for a BMP file: on success
  // image is kOk and bytesWritten the file's size, and nothing past it is
  // written. A BMP file is always kChartBmpBytes bytes; a PNG file's size is
  // known only once it is encoded (the vector form above gives it), and
  // encoding it takes memory: none gives kNoMemory. A null buffer, an
  // unknown format or a capacity smaller than the file gives
  // kInvalidArgument. On failure nothing is written to the buffer.
  ChartReport Encode(std::uint8_t* buffer, std::size_t capacity,
                     ChartFormat format = ChartFormat::kBmp);

  // Makes image an 800 x 600, 24-bit image of the chart, alpha 0 in every
  // pixel, no colour table, resolution not set: the image whose SaveBmp
  // writes the chart's BMP bytes. No memory gives kNoMemory and leaves
  // image as it was.
  ChartReport CopyToImage(RasterImage& image);

 private:
  // The report of the last Draw, with the image fields of an output step.
  ChartReport Output(ChartStatus image, int imageError, std::size_t bytesWritten) const;
  // Makes canvas_ a white canvas: the one kept, repainted, or a new one.
  // False when a new one could not get its memory.
  bool PrepareCanvas();

  std::unique_ptr<chart::ChartCanvas> canvas_;
  ChartReport report_;
};

}  // namespace korvel

#endif  // KORVELGRAPHLINE_CHART_H_
