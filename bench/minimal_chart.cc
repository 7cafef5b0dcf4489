// SPDX-License-Identifier: MIT
//
// minimal_chart VALUES OUT: the least a C++ program can do to draw a bar
// chart with the library, the peer of `korvelgraph bar` in
// bench/korvelgraph_vs_minimal.py.
#include <string>

#include "korvelgraphline/graph.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string values = argv[1];
  const std::string image = argv[2];
  GraphBar(std::wstring(values.begin(), values.end()).c_str(),
           std::wstring(image.begin(), image.end()).c_str());
  return 0;
}
