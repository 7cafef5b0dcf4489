// SPDX-License-Identifier: MIT
//
#include "support/png_oracle.h"

#include <spng.h>

#include <memory>

namespace korvel {
namespace testing {

OracleImage DecodeWithOracle(const std::vector<std::uint8_t>& file) {
  OracleImage image;
  // The unique_ptr frees the context on every return path.
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> context(spng_ctx_new(0), spng_ctx_free);
  spng_ihdr ihdr{};
  spng_plte plte{};
  spng_trns trns{};
  std::size_t bytes = 0;
  // Any setup failure returns an image with ok false and zero size. The size asked for is that of
  // RGBA8, whatever the file's own format.
  if (!context || spng_set_png_buffer(context.get(), file.data(), file.size()) ||
      spng_get_ihdr(context.get(), &ihdr) ||
      spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &bytes)) {
    return image;
  }
  image.rgba.resize(bytes);
  // SPNG_DECODE_TRNS applies a tRNS chunk, so transparency shows up in the alpha bytes.
  if (spng_decode_image(context.get(), image.rgba.data(), bytes, SPNG_FMT_RGBA8,
                        SPNG_DECODE_TRNS)) {
    // A fresh OracleImage is returned so that no partly decoded rgba is left behind.
    return OracleImage{};
  }
  image.ok = true;
  image.width = static_cast<int>(ihdr.width);
  image.height = static_cast<int>(ihdr.height);
  image.bitDepth = ihdr.bit_depth;
  image.colorType = ihdr.color_type;
  if (spng_get_plte(context.get(), &plte) == 0)
    image.paletteSize = static_cast<int>(plte.n_entries);
  image.hasTransparency = spng_get_trns(context.get(), &trns) == 0;
  return image;
}

}  // namespace testing
}  // namespace korvel
