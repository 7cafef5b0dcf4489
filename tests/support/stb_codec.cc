// SPDX-License-Identifier: MIT
//
// stb_image and stb_image_write, built here once for every test program.
#include "support/stb_codec.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include "stb_image.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

namespace korvel {
namespace testing {
namespace {

// stb_image_write hands its output over in pieces.
void AppendPiece(void* context, void* data, int size) {
  // The context is the vector that EncodeWithStb passed in, and the pieces are appended in the
  // order they arrive.
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

DecodedImage DecodeWithStb(const std::vector<std::uint8_t>& file, int channels) {
  DecodedImage image;
  int fileChannels = 0;
  // stb_image converts to the requested channels whatever the file holds; fileChannels receives
  // the file's own count.
  stbi_uc* data = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &image.width,
                                        &image.height, &fileChannels, channels);
  // On failure the default image has width 0, which callers take as a refusal.
  if (data == nullptr) return DecodedImage{};
  image.channels = channels;
  // The size is computed in std::size_t before multiplying, so large images do not overflow int.
  // The copy is taken before stb's buffer is freed.
  image.pixels.assign(data, data + static_cast<std::size_t>(image.width) * image.height * channels);
  stbi_image_free(data);
  return image;
}

std::vector<std::uint8_t> EncodeWithStb(const DecodedImage& image) {
  std::vector<std::uint8_t> file;
  // A return value of 0 from stb means it refused, and the partly filled output is dropped.
  if (stbi_write_bmp_to_func(AppendPiece, &file, image.width, image.height, image.channels,
                             image.pixels.data()) == 0) {
    return {};
  }
  return file;
}

}  // namespace testing
}  // namespace korvel
