// SPDX-License-Identifier: MIT

#include "stress/stress_support.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/image_fixtures.h"
#include "support/test_files.h"

namespace korvel {
namespace stress {

// Each worker takes job numbers from the shared atomic counter; next++ returns the old value, so
// every index in [first, last) is handed to exactly one thread, in no fixed order across threads.
// Nothing runs when first >= last or threads is 0.
void RunJobs(int threads, int first, int last, const std::function<void(int job)>& run) {
  std::atomic<int> next{first};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // The lambda captures next and run by reference; they stay valid because every worker is
    // joined before RunJobs returns.
    workers.emplace_back([&] {
      // Each worker stops at its first number at or past last, so the counter ends up to one per
      // thread beyond last.
      for (int job = next++; job < last; job = next++) run(job);
    });
  }
  // Joining here is what makes RunJobs return only after every job has finished.
  for (std::thread& worker : workers) worker.join();
}

// Workers record concurrently, so every access to records_ goes through mutex_.
void MismatchLog::Record(const std::string& what) {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.push_back(what);
}

int MismatchLog::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(records_.size());
}

std::string MismatchLog::Summary() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string summary;
  // At most the first 10 records, each followed by a newline, and an empty string when there are
  // none. Count still gives the full total.
  for (std::size_t i = 0; i < records_.size() && i < 10; ++i) summary += records_[i] + "\n";
  return summary;
}

void CheckAndRemove(const std::string& path, const std::vector<std::uint8_t>& expected,
                    const std::string& what, MismatchLog& log) {
  // An unreadable or missing file comes back empty, so it is reported as "0 bytes, expected N",
  // unless expected is empty too.
  const std::vector<std::uint8_t> written = testing::ReadWholeFile(path);
  if (written != expected) {
    log.Record(what + ": " + std::to_string(written.size()) + " bytes, expected " +
               std::to_string(expected.size()) +
               (written.size() == expected.size() ? " (same size, different bytes)" : ""));
  }
  // The file is removed whether or not it matched, so the outputs of many jobs do not pile up.
  std::remove(path.c_str());
}

namespace {

std::string RandomNumber(std::mt19937& random) {
  std::uniform_real_distribution<double> mantissa(-1000.0, 1000.0);
  std::uniform_int_distribution<int> exponent(-45, 45);
  char text[64];
  // Cases 0 to 2 each come up one time in six; the default comes up three times in six.
  switch (random() % 6) {
    case 0:
      // For example, mantissa 12.5 and exponent -7 give "12.500e-7". The 64-byte buffer holds the
      // longest case, such as "-1000.000e-45".
      std::snprintf(text, sizeof text, "%.3fe%d", mantissa(random), exponent(random));
      break;
    case 1:
      // This truncates toward zero and always shows a sign: 12.5 gives "+12", and -0.4 gives "+0".
      std::snprintf(text, sizeof text, "%+d", static_cast<int>(mantissa(random)));
      break;
    case 2:
      // The leading minus is always present, with up to 9 significant digits: 12.5 gives "-12.5".
      std::snprintf(text, sizeof text, "-%.9g", std::abs(mantissa(random)));
      break;
    default:
      std::snprintf(text, sizeof text, "%.6g", mantissa(random));
      break;
  }
  return text;
}

std::string RandomLine(std::mt19937& random) {
  // One line in ten is long, one in ten is not a number or is empty, one in ten has padding and
  // text around a number, and seven in ten are a plain number.
  switch (random() % 10) {
    case 0: {
      // Longer than the 199 characters one read takes: read in pieces.
      std::string line = RandomNumber(random);
      // The target length is 200 to 1999 characters, filled with about one space for every two
      // digits.
      const std::size_t length = 200 + random() % 1800;
      while (line.size() < length)
        line += random() % 3 == 0 ? ' ' : static_cast<char>('0' + random() % 10);
      return line;
    }
    case 1:
      return random() % 2 == 0 ? "not a number" : "";
    case 2:
      return "   " + RandomNumber(random) + " trailing text";
    default:
      return RandomNumber(random);
  }
}

}  // namespace

std::string RandomValueFile(std::mt19937& random) {
  const int lines = static_cast<int>(random() % 900);  // also past the 800 entries kept
  // One line end is chosen for the whole file, so a file never mixes CR LF and LF.
  const char* lineEnd = random() % 4 == 0 ? "\r\n" : "\n";
  std::string text;
  for (int i = 0; i < lines; ++i) text += RandomLine(random) + lineEnd;
  if (random() % 4 == 0) text += RandomNumber(random);  // no line break at the end
  return text;
}

ImageRecipe RandomRecipe(std::mt19937& random, int depth) {
  ImageRecipe recipe;
  // The pixel seed comes from random, so the recipe alone is enough to rebuild the same pixels in
  // any thread.
  recipe.seed = static_cast<unsigned>(random());
  recipe.depth = depth;
  // The width runs from 1 to 257 and the height from 1 to 193, so neither is ever 0.
  recipe.width = 1 + static_cast<int>(random() % 257);
  recipe.height = 1 + static_cast<int>(random() % 193);
  // Half of the recipes leave dpi at 0; the rest get 1 to 600.
  recipe.dpi = random() % 2 == 0 ? 0 : 1 + static_cast<int>(random() % 600);
  return recipe;
}

void MakeImage(const ImageRecipe& recipe, RasterImage& image) {
  // Depth and size are set before filling, because FillRandomPixels covers the image at its
  // present size.
  image.ChangeBitDepth(recipe.depth);
  image.SetDimensions(recipe.width, recipe.height);
  // dpi and dpi + 1 are passed, so the two resolution values always differ.
  if (recipe.dpi != 0) image.SetResolutionDpi(recipe.dpi, recipe.dpi + 1);
  testing::FillRandomPixels(image, recipe.seed);
}

long long ResidentBytes() {
  // Freed memory that the allocator keeps for reuse counts as resident until
  // it is trimmed; trimming first leaves what the program really holds.
  malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  long long size = 0;
  long long resident = 0;
  // statm gives the total size and then the resident size, both in pages. If the file cannot be
  // read, resident stays 0 and so does the result.
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

int OpenDescriptors() {
  int count = 0;
  // The count includes the descriptor this iteration itself opens on /proc/self/fd, one in every
  // call, so counts are meant to be compared with each other.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

}  // namespace stress
}  // namespace korvel
