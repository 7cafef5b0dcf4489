// SPDX-License-Identifier: MIT
//
// korvel_chart_oracle bar|line VALUES OUT: GraphBar or GraphLine on two
// file names, the C library's own chart call. The tests compare the
// module's charts with the files it writes.
#include <cstring>
#include <string>

#include "korvelgraphline/graph.h"

namespace {

// The tests' file names are ASCII.
std::wstring Wide(const char* text) { return std::wstring(text, text + std::strlen(text)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::wstring values = Wide(argv[2]);
  const std::wstring image = Wide(argv[3]);
  if (std::strcmp(argv[1], "bar") == 0) {
    GraphBar(values.c_str(), image.c_str());
  } else if (std::strcmp(argv[1], "line") == 0) {
    GraphLine(values.c_str(), image.c_str());
  } else {
    return 2;
  }
  return 0;
}
