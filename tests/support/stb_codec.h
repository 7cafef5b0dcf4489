// SPDX-License-Identifier: MIT
//
// An independent BMP decoder and encoder, stb_image and stb_image_write,
// working on bytes in memory, to check what the library reads and writes.
#ifndef KORVELGRAPHLINE_TESTS_SUPPORT_STB_CODEC_H_
#define KORVELGRAPHLINE_TESTS_SUPPORT_STB_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvel {
namespace testing {

// An image as stb_image decodes it: width x height pixels of `channels`
// bytes each (red, green, blue[, alpha]), top row first.
struct DecodedImage {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<std::uint8_t> pixels;
  const std::uint8_t* At(int x, int y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * channels;
  }
};

// The BMP file held in file, decoded by stb_image to `channels` (3 or 4)
// bytes a pixel. Empty (width 0) when stb_image refuses it.
DecodedImage DecodeWithStb(const std::vector<std::uint8_t>& file, int channels);

// The BMP file stb_image_write makes of image (3 or 4 channels): 24 bits for
// 3 channels, 32 bits with a 108-byte header and bit fields for 4. Empty
// when it refuses.
std::vector<std::uint8_t> EncodeWithStb(const DecodedImage& image);

}  // namespace testing
}  // namespace korvel

#endif  // KORVELGRAPHLINE_TESTS_SUPPORT_STB_CODEC_H_
