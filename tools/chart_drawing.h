// SPDX-License-Identifier: MIT
//
// What korvelgraph bar and line share between one chart and a batch: the
// options, the choice of format, and drawing one chart into one file.
#ifndef KORVELGRAPHLINE_TOOLS_CHART_DRAWING_H_
#define KORVELGRAPHLINE_TOOLS_CHART_DRAWING_H_

#include <string>
#include <vector>

#include "korvelgraphline/chart.h"

namespace korvelgraph {

struct ChartOptions {
  korvel::ChartKind kind = korvel::ChartKind::kBar;
  const char* name = "bar";        // the command, for messages
  bool force = false;              // replace an OUT that is not an image
  bool strict = false;             // a value source that cannot be read is an error
  bool report = false;             // a summary line on stderr
  const char* format = nullptr;    // --format: "bmp" or "png"; null: by the name
  const char* outDir = nullptr;    // --out-dir: a batch
  int jobs = 0;                    // --jobs; 0: one per core
  std::vector<const char*> files;  // the arguments that are not options
};

// Fills options from the arguments after the command's name; 0, or 1 after
// printing the problem.
int ParseChartOptions(int argc, char** argv, ChartOptions& options);

// The format for out: --format when given, else PNG for a name ending in
// ".png" (any case) and BMP for every other name. 0, or 1 after printing
// the problem (an unknown format, PNG where this build has none).
int ChooseFormat(const ChartOptions& options, const char* out, korvel::ChartFormat& format);

// The outcome of one chart drawn into a file.
struct ChartOutcome {
  std::string error;    // empty on success; otherwise why, naming the file
  std::string warning;  // a value source that could not be read
  korvel::ChartReport report;
};

// Reads values (a path), draws the chart and replaces out with it in
// format, after refusing an out that is the value file or (without
// --force) an existing file that is not an image. A value source that
// cannot be read is an error when valuesRequired, else a warning, and the
// chart shows its axes only.
ChartOutcome DrawChartFile(const ChartOptions& options, const char* values, const char* out,
                           korvel::ChartFormat format, bool valuesRequired);

// Prints the --report line for one chart.
void PrintReport(const char* values, const char* out, const korvel::ChartReport& report);

// korvelgraph bar|line --out-dir DIR FILE...: each FILE drawn to
// DIR/<name>.bmp (or .png) on options.jobs threads. Goes on past a failed
// file, names every failure, and returns 1 if any failed.
int RunBatch(const ChartOptions& options);

}  // namespace korvelgraph

#endif  // KORVELGRAPHLINE_TOOLS_CHART_DRAWING_H_
