// SPDX-License-Identifier: MIT
//
// The options of korvelgraph bar and line, and the choice of format.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "chart_drawing.h"
#include "commands.h"
#include "korvelgraphline/config.h"

namespace korvelgraph {
namespace {

// One option: its name, whether a value follows it, and where it goes.
struct ChartOption {
  const char* name;
  bool takesValue;
  int (*apply)(const char* value, ChartOptions& options);
};

// Uses base-10 strtol and rejects an empty value, trailing text such as "4x", overflow (errno is
// cleared first because strtol only sets it on error) and anything outside 1 to 1024; "8" gives 8
// and "0" fails.
int ParseJobs(const char* value, ChartOptions& options) {
  char* end = nullptr;
  errno = 0;
  const long jobs = std::strtol(value, &end, 10);
  if (*value == '\0' || *end != '\0' || errno != 0 || jobs < 1 || jobs > 1024) {
    return Fail("--jobs '%s' is not a whole number from 1 to 1024", value);
  }
  options.jobs = static_cast<int>(jobs);
  return 0;
}

int ParseFormat(const char* value, ChartOptions& options) {
  if (std::strcmp(value, "bmp") != 0 && std::strcmp(value, "png") != 0) {
    return Fail("unknown format '%s' (use bmp or png)", value);
  }
  options.format = value;
  return 0;
}

// Names are matched whole by ParseChartOptions, so "--jobs=4" is an unknown option rather than
// --jobs with a value.
const ChartOption kChartOptions[] = {
    {"--force", false, [](const char*, ChartOptions& o) { return o.force = true, 0; }},
    {"--strict", false, [](const char*, ChartOptions& o) { return o.strict = true, 0; }},
    {"--report", false, [](const char*, ChartOptions& o) { return o.report = true, 0; }},
    {"--format", true, ParseFormat},
    {"--out-dir", true, [](const char* v, ChartOptions& o) { return o.outDir = v, 0; }},
    {"--jobs", true, ParseJobs},
};

}  // namespace

int ParseChartOptions(int argc, char** argv, ChartOptions& options) {
  for (int i = 0; i < argc; ++i) {
    // Anything not starting with "--" is a file, including "-" and "-x", so options and files may
    // be mixed in any order.
    if (std::strncmp(argv[i], "--", 2) != 0) {  // a file, or "-"
      options.files.push_back(argv[i]);
      continue;
    }
    const ChartOption* option = nullptr;
    for (const ChartOption& candidate : kChartOptions) {
      // The names are distinct, so at most one candidate matches and the loop needs no break.
      if (std::strcmp(argv[i], candidate.name) == 0) option = &candidate;
    }
    if (option == nullptr) {
      return Fail("%s: unknown option '%s' (try --help)", options.name, argv[i]);
    }
    // A value-taking option given last fails here instead of reading past argv.
    if (option->takesValue && i + 1 == argc) return Fail("%s needs a value", option->name);
    // The ++i consumes the value, so "--format png" takes two arguments and "png" never lands
    // among the files.
    if (option->apply(option->takesValue ? argv[++i] : nullptr, options) != 0) return 1;
  }
  // Checked after the loop, so --jobs may come before --out-dir.
  if (options.jobs != 0 && options.outDir == nullptr) {
    return Fail("--jobs is for a batch: use it with --out-dir DIR FILE...");
  }
  return 0;
}

int ChooseFormat(const ChartOptions& options, const char* out, korvel::ChartFormat& format) {
  const bool png =
      options.format != nullptr ? std::strcmp(options.format, "png") == 0 : NamesPngFile(out);
  if (!png) {
    format = korvel::ChartFormat::kBmp;
    return 0;
  }
#if KORVEL_HAS_PNG
  format = korvel::ChartFormat::kPng;
  return 0;
#else
  return Fail("%s: this build of korvelgraph writes BMP only (use --format bmp)", out);
#endif
}

}  // namespace korvelgraph
