// SPDX-License-Identifier: MIT
//
// The operations of codec_side.h on one version of the library.
#include "codec_side.h"

#include "korvelgraphline/bmp_format.h"
#include "korvelgraphline/bmp_probe.h"
#include "korvelgraphline/raster_image.h"
#ifdef CODEC_SIDE_IN_MEMORY
#include "korvelgraphline/bmp_codec.h"
#endif

namespace CODEC_SIDE {
namespace {

// Takes the bytes from lowest to highest in the member order of ColorQuad. For example, 0x80FF0000
// gives the bytes 0, 0, 0xFF, 0x80.
korvel::ColorQuad Quad(std::uint32_t argb) {
  return korvel::ColorQuad{static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 8),
                           static_cast<std::uint8_t>(argb >> 16),
                           static_cast<std::uint8_t>(argb >> 24)};
}

std::uint32_t Argb(const korvel::ColorQuad& c) {
  // Packs the named members back into 0xAARRGGBB, the form Picture uses.
  return static_cast<std::uint32_t>(c.alpha) << 24 | c.red << 16 | c.green << 8 | c.blue;
}

// Returns false as soon as the depth or the size is refused. Pixels are read row by row from the
// top, at index y * width + x, the order in which Describe lists them.
bool Build(const Recipe& recipe, korvel::RasterImage& image) {
  if (!image.ChangeBitDepth(recipe.depth) || !image.SetDimensions(recipe.width, recipe.height)) {
    return false;
  }
  for (std::size_t i = 0; i < recipe.table.size(); ++i) {
    image.SetPaletteEntry(static_cast<int>(i), Quad(recipe.table[i]));
  }
  for (int y = 0; y < recipe.height; ++y) {
    for (int x = 0; x < recipe.width; ++x) {
      image.PutPixel(x, y, Quad(recipe.pixels[static_cast<std::size_t>(y) * recipe.width + x]));
    }
  }
  // A pair of 0 and 0 means "not set", so the image keeps its default resolution.
  if (recipe.horizontalDpi != 0 || recipe.verticalDpi != 0) {
    image.SetResolutionDpi(recipe.horizontalDpi, recipe.verticalDpi);
  }
  return true;
}

// Sets up a known non-default state: a 4 x 3 24-bit image with one marked pixel at 72 x 300 dpi.
// Whatever a failed or partial load leaves behind then shows up in Describe. The return values are
// not checked.
void Prepare(korvel::RasterImage& image) {
  image.ChangeBitDepth(24);
  image.SetDimensions(4, 3);
  image.PutPixel(1, 2, korvel::ColorQuad{1, 2, 3, 4});
  image.SetResolutionDpi(72, 300);
}

Picture Describe(const korvel::RasterImage& image) {
  Picture picture;
  picture.depth = image.BitDepth();
  picture.width = image.Width();
  picture.height = image.Height();
  picture.horizontalPpm = image.HorizontalPixelsPerMetre();
  picture.verticalPpm = image.VerticalPixelsPerMetre();
  // All 256 entries are read whatever the depth, so palette changes count even for 24-bit images.
  for (int i = 0; i < 256; ++i) picture.table.push_back(Argb(image.PaletteEntry(i)));
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) picture.pixels.push_back(Argb(image.ReadPixel(x, y)));
  }
  return picture;
}

std::vector<std::int64_t> Fields(const korvel::BitmapFileHeader& file,
                                 const korvel::BitmapInfoHeader& info) {
  // Fields are listed in file order. Index 9 is biBitCount, which ProbeBytes relies on.
  return {file.bfType,          file.bfSize,          file.bfReserved1,   file.bfReserved2,
          file.bfOffBits,       info.biSize,          info.biWidth,       info.biHeight,
          info.biPlanes,        info.biBitCount,      info.biCompression, info.biSizeImage,
          info.biXPelsPerMeter, info.biYPelsPerMeter, info.biClrUsed,     info.biClrImportant};
}

}  // namespace

bool Save(const Recipe& recipe, const std::string& path) {
  korvel::RasterImage image;
  return Build(recipe, image) && image.SaveBmp(path.c_str());
}

// The image is described whether or not the load succeeded, so a failure is compared by what it
// leaves in place.
bool Load(const std::string& path, Picture& after) {
  korvel::RasterImage image;
  Prepare(image);
  const bool result = image.LoadBmp(path.c_str());
  after = Describe(image);
  return result;
}

std::vector<std::int64_t> Probe(const std::string& path) {
  std::vector<std::int64_t> fields =
      Fields(korvel::ReadFileHeader(path.c_str()), korvel::ReadInfoHeader(path.c_str()));
  fields.push_back(korvel::ProbeColorDepth(path.c_str()));
  return fields;
}

#ifdef CODEC_SIDE_IN_MEMORY
bool Encode(const Recipe& recipe, std::vector<std::uint8_t>& bytes) {
  korvel::RasterImage image;
  return Build(recipe, image) && korvel::EncodeBmp(image, bytes);
}

bool Decode(const std::vector<std::uint8_t>& bytes, Picture& after) {
  korvel::RasterImage image;
  Prepare(image);
  const bool result = korvel::DecodeBmp(bytes.data(), bytes.size(), image);
  after = Describe(image);
  return result;
}

std::vector<std::int64_t> ProbeBytes(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int64_t> fields = Fields(korvel::DecodeFileHeader(bytes.data(), bytes.size()),
                                            korvel::DecodeInfoHeader(bytes.data(), bytes.size()));
  // Index 9 is biBitCount. It is appended so the vector has the same length and layout as Probe's.
  fields.push_back(fields[9]);  // the depth, as ProbeColorDepth gives it
  return fields;
}
#endif

}  // namespace CODEC_SIDE
