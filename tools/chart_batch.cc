// SPDX-License-Identifier: MIT
//
// korvelgraph bar|line --out-dir DIR FILE...: many charts on several
// threads. Each FILE becomes DIR/<name>.bmp (or .png), <name> being the
// file's name without its directory and its last extension.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "chart_drawing.h"
#include "commands.h"

namespace korvelgraph {
namespace {

struct BatchItem {
  const char* values;
  std::string out;
};

std::string OutputName(const std::string& dir, const char* values, const char* extension) {
  std::string name = values;
  const std::size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return dir + "/" + name + extension;
}

// The items of the batch; 1 after printing the problem when the directory
// is not one, a FILE is "-", or two FILEs would be drawn to one name.
int PlanBatch(const ChartOptions& options, korvel::ChartFormat format,
              std::vector<BatchItem>& items) {
  struct stat dir;
  if (stat(options.outDir, &dir) != 0) {
    return Fail("%s: cannot write into it: %s", options.outDir, std::strerror(errno));
  }
  if (!S_ISDIR(dir.st_mode)) return Fail("%s: is not a directory", options.outDir);
  if (options.files.empty()) return Fail("--out-dir %s: no value files given", options.outDir);
  const char* extension = format == korvel::ChartFormat::kBmp ? ".bmp" : ".png";
  std::map<std::string, const char*> taken;
  for (const char* values : options.files) {
    if (std::strcmp(values, "-") == 0) return Fail("a batch reads files, not standard input");
    BatchItem item{values, OutputName(options.outDir, values, extension)};
    const auto clash = taken.emplace(item.out, values);
    if (!clash.second) {
      return Fail("%s and %s would both be drawn to %s", clash.first->second, values,
                  item.out.c_str());
    }
    items.push_back(std::move(item));
  }
  return 0;
}

// Shows "done of total" on the terminal, updated in place; prints failure
// lines above it. Quiet about progress when stderr is not a terminal.
class BatchProgress {
 public:
  explicit BatchProgress(std::size_t total) : total_(total), shown_(isatty(STDERR_FILENO)) {}

  void Finished(const ChartOutcome& outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    if (!outcome.error.empty()) ++failed_;
    if (shown_) std::fputs("\r\033[K", stderr);  // clear the progress line
    if (!outcome.warning.empty())
      std::fprintf(stderr, "korvelgraph: warning: %s\n", outcome.warning.c_str());
    if (!outcome.error.empty()) std::fprintf(stderr, "korvelgraph: %s\n", outcome.error.c_str());
    if (shown_) std::fprintf(stderr, "korvelgraph: %zu of %zu charts", done_, total_);
  }

  // Ends the progress line; the number of failures.
  std::size_t Finish() {
    if (shown_) std::fputc('\n', stderr);
    return failed_;
  }

 private:
  std::mutex mutex_;
  const std::size_t total_;
  const bool shown_;
  std::size_t done_ = 0;
  std::size_t failed_ = 0;
};

}  // namespace

int RunBatch(const ChartOptions& options) {
  korvel::ChartFormat format;
  // By --format alone: the names are made here, .bmp unless PNG is asked for.
  if (ChooseFormat(options, options.format != nullptr ? options.outDir : ".bmp", format) != 0) {
    return 1;
  }
  std::vector<BatchItem> items;
  if (PlanBatch(options, format, items) != 0) return 1;

  const unsigned cores = std::thread::hardware_concurrency();
  const std::size_t threads = std::min<std::size_t>(items.size(), options.jobs > 0 ? options.jobs
                                                                  : cores > 0      ? cores
                                                                                   : 1);
  BatchProgress progress(items.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < items.size();) {
      // In a batch a value file that cannot be read is a failure: the
      // files were named to be drawn.
      const ChartOutcome outcome =
          DrawChartFile(options, items[i].values, items[i].out.c_str(), format, true);
      if (options.report && outcome.error.empty()) {
        PrintReport(items[i].values, items[i].out.c_str(), outcome.report);
      }
      progress.Finished(outcome);
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();

  const std::size_t failed = progress.Finish();
  if (failed > 0) return Fail("%zu of %zu charts failed", failed, items.size());
  return 0;
}

}  // namespace korvelgraph
