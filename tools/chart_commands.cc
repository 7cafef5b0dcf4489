// SPDX-License-Identifier: MIT
//
// korvelgraph bar / line: charts through the checked chart API, so that the
// program knows what happened to the values and to the picture. One chart
// goes from VALUES to OUT, either of which may be "-" for standard input or
// output.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "chart_drawing.h"
#include "commands.h"
#include "korvelgraphline/file_formats.h"

namespace korvelgraph {
namespace {

bool IsStandardStream(const char* name) { return std::strcmp(name, "-") == 0; }

std::string Message(const char* subject, const char* what, const char* detail = nullptr) {
  std::string text = std::string(subject) + ": " + what;
  if (detail != nullptr) text += std::string(": ") + detail;
  return text;
}

// The first bytes of the files this program writes: BMP and PNG. An
// existing OUT that begins with neither is somebody's data.
bool LooksLikeAnImage(const unsigned char* start, std::size_t length) {
  return korvel::BeginsLikeBmp(start, length) || korvel::BeginsLikePng(start, length);
}

// Why out must not be replaced, or "": out is the value file (through any
// name or link), or an existing regular file that does not begin like an
// image and --force was not given. An empty file holds nothing to lose.
std::string GuardOutput(const ChartOptions& options, const char* values, const char* out) {
  struct stat target;
  if (stat(out, &target) != 0) return "";  // nothing there yet, or unreachable
  struct stat source;
  if (!IsStandardStream(values) && stat(values, &source) == 0 && source.st_dev == target.st_dev &&
      source.st_ino == target.st_ino) {
    return Message(out, "is the value file; refusing to draw over it");
  }
  if (options.force || !S_ISREG(target.st_mode) || target.st_size == 0) return "";
  unsigned char start[4] = {0, 0, 0, 0};
  std::size_t got = 0;
  if (std::FILE* file = std::fopen(out, "rb")) {
    got = std::fread(start, 1, sizeof start, file);
    std::fclose(file);
  }
  if (LooksLikeAnImage(start, got)) return "";
  return Message(out,
                 "exists and is not a BMP or PNG file; refusing to replace it "
                 "(check the order VALUES OUT, or use --force)");
}

// Reads values (a path, or "-" for standard input) into read. A source that
// cannot be read gives no values: an error when required, else a warning.
void ReadValues(const char* values, bool required, korvel::ChartValues& read,
                ChartOutcome& outcome) {
  const bool standardInput = IsStandardStream(values);
  read = standardInput ? korvel::ChartValues::FromStream(stdin)
                       : korvel::ChartValues::FromFile(values);
  if (read.Status() == korvel::ChartStatus::kOk) return;
  const std::string problem = Message(standardInput ? "standard input" : values, "cannot read",
                                      std::strerror(read.Error()));
  if (required) {
    outcome.error = problem;
  } else {
    outcome.warning = problem + "; the chart shows its axes only";
  }
}

// Draws the chart of values; false with outcome.error set when it cannot.
bool Draw(const ChartOptions& options, const char* values, const char* out, bool valuesRequired,
          korvel::Chart& chart, ChartOutcome& outcome) {
  korvel::ChartValues read;
  ReadValues(values, valuesRequired, read, outcome);
  if (!outcome.error.empty()) return false;
  outcome.report = chart.Draw(options.kind, read);
  if (outcome.report.image == korvel::ChartStatus::kOk) return true;
  outcome.error = Message(out, "cannot draw", korvel::ChartStatusText(outcome.report.image));
  return false;
}

// Encodes the chart and writes it to standard output, refusing a terminal.
ChartOutcome DrawToStandardOutput(const ChartOptions& options, const char* values,
                                  korvel::ChartFormat format) {
  ChartOutcome outcome;
  if (isatty(STDOUT_FILENO)) {
    outcome.error =
        "refusing to write image bytes to a terminal; redirect standard output "
        "or name a file";
    return outcome;
  }
  korvel::Chart chart;
  if (!Draw(options, values, "standard output", options.strict, chart, outcome)) return outcome;
  std::vector<std::uint8_t> bytes;
  outcome.report = chart.Encode(bytes, format);
  if (outcome.report.image != korvel::ChartStatus::kOk) {
    outcome.error =
        Message("standard output", "cannot encode", korvel::ChartStatusText(outcome.report.image));
  } else if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
             std::fflush(stdout) != 0) {
    outcome.error = Message("standard output", "cannot write", std::strerror(errno));
  }
  return outcome;
}

}  // namespace

ChartOutcome DrawChartFile(const ChartOptions& options, const char* values, const char* out,
                           korvel::ChartFormat format, bool valuesRequired) {
  ChartOutcome outcome;
  outcome.error = GuardOutput(options, values, out);
  if (!outcome.error.empty()) return outcome;
  korvel::Chart chart;
  if (!Draw(options, values, out, valuesRequired, chart, outcome)) return outcome;
  outcome.report = chart.Save(out, format);
  if (outcome.report.image != korvel::ChartStatus::kOk) {
    outcome.error = Message(out, "cannot write", std::strerror(outcome.report.imageError));
  }
  return outcome;
}

void PrintReport(const char* values, const char* out, const korvel::ChartReport& report) {
  std::fprintf(stderr,
               "korvelgraph: %s: %d lines read, %d values plotted, maximum %.9g; "
               "%zu bytes written to %s\n",
               IsStandardStream(values) ? "standard input" : values, report.linesRead,
               report.valuesPlotted, static_cast<double>(report.maximum), report.bytesWritten,
               IsStandardStream(out) ? "standard output" : out);
}

namespace {

int RunChart(korvel::ChartKind kind, const char* name, int argc, char** argv) {
  ChartOptions options;
  options.kind = kind;
  options.name = name;
  if (ParseChartOptions(argc, argv, options) != 0) return 1;
  if (options.outDir != nullptr) return RunBatch(options);
  if (options.files.size() != 2) {
    return Fail(
        "usage: korvelgraph %s [OPTIONS] VALUES OUT, or korvelgraph %s [OPTIONS] "
        "--out-dir DIR FILE... (try --help)",
        name, name);
  }
  const char* values = options.files[0];
  const char* out = options.files[1];
  korvel::ChartFormat format;
  if (ChooseFormat(options, out, format) != 0) return 1;
  const ChartOutcome outcome = IsStandardStream(out)
                                   ? DrawToStandardOutput(options, values, format)
                                   : DrawChartFile(options, values, out, format, options.strict);
  if (!outcome.warning.empty()) Warn("%s", outcome.warning.c_str());
  if (!outcome.error.empty()) return Fail("%s", outcome.error.c_str());
  if (options.report) PrintReport(values, out, outcome.report);
  return 0;
}

}  // namespace

int RunBar(int argc, char** argv) { return RunChart(korvel::ChartKind::kBar, "bar", argc, argv); }
int RunLine(int argc, char** argv) {
  return RunChart(korvel::ChartKind::kLine, "line", argc, argv);
}

}  // namespace korvelgraph
