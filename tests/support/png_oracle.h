// SPDX-License-Identifier: MIT
//
// libspng's own decoding of a PNG file to 8-bit red, green, blue, alpha, as
// a check of what the library writes that does not go through the
// library's PNG reader. Built only with PNG support.
#ifndef KORVELGRAPHLINE_TESTS_SUPPORT_PNG_ORACLE_H_
#define KORVELGRAPHLINE_TESTS_SUPPORT_PNG_ORACLE_H_

#include <cstdint>
#include <vector>

namespace korvel {
namespace testing {

struct OracleImage {
  bool ok = false;
  int width = 0;
  int height = 0;
  int bitDepth = 0;   // from the header
  int colorType = 0;  // 0 gray, 2 RGB, 3 palette, 4 gray + alpha, 6 RGBA
  int paletteSize = 0;
  bool hasTransparency = false;    // a tRNS chunk
  std::vector<std::uint8_t> rgba;  // width x height x 4, top row first

  const std::uint8_t* At(int x, int y) const {
    return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
};

OracleImage DecodeWithOracle(const std::vector<std::uint8_t>& file);

}  // namespace testing
}  // namespace korvel

#endif  // KORVELGRAPHLINE_TESTS_SUPPORT_PNG_ORACLE_H_
