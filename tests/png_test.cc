// SPDX-License-Identifier: MIT
//
// PNG saving and loading. What is saved is checked against two oracles: the
// BMP codec (a PNG and a BMP file of one image decode to the same pixels)
// and libspng's own decoding of the file. The reader is checked against
// files built byte by byte, one per colour type and bit depth, and against
// damaged ones, each refused with its own status.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "korvelgraphline/bmp_codec.h"
#include "korvelgraphline/png.h"
#include "korvelgraphline/raster_image.h"
#include "support/failing_allocation.h"
#include "support/image_fixtures.h"
#include "support/png_files.h"
#include "support/png_oracle.h"
#include "support/test_files.h"

namespace korvel {
namespace {

using testing::BuildPng;
using testing::Bytes;
using testing::ChunkOffset;
using testing::DescribePixel;
using testing::FirstPixelDifference;
using testing::PackSamples;
using testing::PngChunk;
using testing::PngParts;
using testing::ReadWholeFile;
using testing::Rgb;
using testing::SamePixel;
using testing::ScratchDir;

// The pixel a refused load leaves in its 1x1, 1-bit image, and what unused colour-table entries
// read as in the reader cases. Its alpha is 0.
constexpr ColorQuad kWhite = {255, 255, 255, 0};

// A failed encode records a non-fatal failure with the status text and returns whatever `out`
// holds, so the calling test goes on and fails in its later comparisons.
Bytes Encode(const RasterImage& image) {
  Bytes out;
  const PngResult result = EncodePng(image, out);
  EXPECT_TRUE(result.Ok()) << PngStatusText(result.status);
  return out;
}

// colour i of a set of distinct colours: distinct in the top five bits of
// red, green and blue (so that 16 bits keep them apart), with low bits and
// alpha that vary.
ColorQuad SetColor(int i) {
  // Bits 10–14 of i go to the top five bits of red, bits 5–9 to green and bits 0–4 to blue, so
  // indices below 32768 stay distinct after 16-bit reduction. The low three bits and the alpha
  // vary only for the encoder to see. For example, i = 33 gives red 0<<3|5 = 5, green 1<<3|3 = 11,
  // blue 1<<3|1 = 9, and alpha 33*37+11 = 1232, which truncates to 208.
  return ColorQuad{static_cast<std::uint8_t>((i >> 10 & 31) << 3 | (i * 5 & 7)),
                   static_cast<std::uint8_t>((i >> 5 & 31) << 3 | (i * 3 & 7)),
                   static_cast<std::uint8_t>((i & 31) << 3 | (i & 7)),
                   static_cast<std::uint8_t>(i * 37 + 11)};
}

// An image of `colours` distinct colours (all of them used), or of
// pseudo-random pixels when colours is 0. Indexed images also get a few
// table entries of their own, alpha included.
void MakeImage(RasterImage& image, int depth, int width, int height, int colors) {
  // These ASSERTs return from this helper only, leaving the caller to run on with a partly built
  // image.
  ASSERT_TRUE(image.ChangeBitDepth(depth));
  ASSERT_TRUE(image.SetDimensions(width, height));
  if (colors == 0) {
    testing::FillRandomPixels(image, static_cast<std::uint32_t>(depth));
  } else {
    for (int x = 0; x < width; ++x) {
      for (int y = 0; y < height; ++y) {
        // n is the column-major index. The first `colors` pixels take each colour once, so every
        // colour is used. Later pixels take n*7919 % colors. With colors = 3, pixel n = 3 gets
        // 23757 % 3 = 0.
        const int n = x * height + y;
        image.PutPixel(x, y, SetColor(n < colors ? n : (n * 7919) % colors));
      }
    }
  }
  // Every third table entry below ColorCount and 256 gets red = i and alpha 77. The tests then see
  // that PNG tables drop the alpha but keep the entry.
  for (int i = 0; i < image.ColorCount() && i < 256; i += 3) {
    image.SetPaletteEntry(i, ColorQuad{static_cast<std::uint8_t>(i), 40, 200, 77});
  }
}

// The image as a BMP file of it decodes back.
void DecodedFromBmp(const RasterImage& image, RasterImage& back) {
  // Uses ASSERTs, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test when the BMP
  // round trip fails.
  Bytes bmp;
  ASSERT_TRUE(EncodeBmp(image, bmp));
  ASSERT_TRUE(DecodeBmp(bmp.data(), bmp.size(), back));
}

ColorQuad WithAlpha(ColorQuad color, int alpha) {
  color.alpha = static_cast<std::uint8_t>(alpha);
  return color;
}

// Writes through the PixelAt reference. Used to drop alpha that the PNG form of a colour table
// cannot hold before pixels are compared.
void ClearAlpha(RasterImage& image) {
  for (int x = 0; x < image.Width(); ++x) {
    for (int y = 0; y < image.Height(); ++y) image.PixelAt(x, y).alpha = 0;
  }
}

// The encoder picks the smallest form. A palette is used up to 256 colours, with 2 at 1 bit, 3–4
// at 2 bits and up to 16 at 4 bits. From 257 colours, or with random pixels, it uses RGB, or RGBA
// for 32 bits. Each result is checked against both BMP decoding and libspng.
TEST(PngTest, SavedPixelsAreThoseOfTheBmpFileAtEveryDepth) {
  struct Case {
    int depth, width, height, colors;  // colours 0: pseudo-random pixels
    int colorType, bitDepth;           // of the file
    int loadedDepth;
  };
  // Columns are the image depth, size and colours, then the file's colour type and bit depth, then
  // the loaded depth. For example, {24, 13, 7, 3, 3, 2, 4} is three colours stored as a 2-bit
  // palette that loads back as a 4-bit image. 32-bit cases with few colours stay palette files but
  // load back as 32 bits.
  const Case cases[] = {
      {1, 13, 7, 0, 3, 1, 1},      {4, 13, 7, 0, 3, 4, 4},      {8, 33, 5, 0, 3, 8, 8},
      {8, 131, 301, 0, 3, 8, 8},   {24, 1, 1, 1, 3, 1, 1},      {24, 13, 7, 2, 3, 1, 1},
      {24, 13, 7, 3, 3, 2, 4},     {24, 13, 7, 16, 3, 4, 4},    {24, 19, 17, 17, 3, 8, 8},
      {24, 19, 17, 256, 3, 8, 8},  {24, 19, 17, 257, 2, 8, 24}, {24, 131, 301, 0, 2, 8, 24},
      {16, 13, 7, 4, 3, 2, 4},     {16, 19, 17, 256, 3, 8, 8},  {16, 19, 17, 257, 2, 8, 24},
      {16, 131, 301, 0, 2, 8, 24}, {32, 1, 1, 1, 3, 1, 32},     {32, 13, 7, 5, 3, 4, 32},
      {32, 19, 17, 256, 3, 8, 32}, {32, 19, 17, 257, 6, 8, 32}, {32, 131, 301, 0, 6, 8, 32},
  };
  for (const Case& c : cases) {
    const std::string label = std::to_string(c.depth) + " bits, " + std::to_string(c.width) + "x" +
                              std::to_string(c.height) + ", " + std::to_string(c.colors) +
                              " colours";
    SCOPED_TRACE(label);
    RasterImage image;
    MakeImage(image, c.depth, c.width, c.height, c.colors);
    const Bytes file = Encode(image);

    RasterImage fromBmp;
    ASSERT_NO_FATAL_FAILURE(DecodedFromBmp(image, fromBmp));
    RasterImage fromPng;
    const PngResult loaded = DecodePng(file.data(), file.size(), fromPng);
    ASSERT_TRUE(loaded.Ok()) << PngStatusText(loaded.status);
    EXPECT_EQ(fromPng.BitDepth(), c.loadedDepth);
    // Colour tables carry no alpha in a PNG file.
    if (c.depth <= 8) ClearAlpha(fromBmp);
    EXPECT_EQ(FirstPixelDifference(fromPng, fromBmp), "");
    // Each colour-table entry must survive with its index unchanged, compared with alpha forced to
    // 0 to match what the file can hold.
    if (c.depth <= 8) {
      for (int i = 0; i < image.ColorCount(); ++i) {
        ColorQuad entry = image.PaletteEntry(i);
        entry.alpha = 0;
        ASSERT_TRUE(SamePixel(fromPng.PaletteEntry(i), entry)) << "entry " << i;
      }
    }

    const testing::OracleImage oracle = testing::DecodeWithOracle(file);
    ASSERT_TRUE(oracle.ok);
    EXPECT_EQ(oracle.colorType, c.colorType);
    EXPECT_EQ(oracle.bitDepth, c.bitDepth);
    // A transparency table is expected only when a 32-bit image was stored as a palette. RGBA
    // files carry alpha per pixel, and images of other depths have none.
    EXPECT_EQ(oracle.hasTransparency, c.depth == 32 && c.colorType == 3);
    for (int x = 0; x < c.width; ++x) {
      for (int y = 0; y < c.height; ++y) {
        const ColorQuad want = fromBmp.ReadPixel(x, y);
        const std::uint8_t* got = oracle.At(x, y);
        // The oracle yields four bytes per pixel. Images below 32 bits must decode fully opaque,
        // whatever alpha the source pixel held.
        const int alpha = c.depth == 32 ? want.alpha : 255;
        ASSERT_TRUE(got[0] == want.red && got[1] == want.green && got[2] == want.blue &&
                    got[3] == alpha)
            << "libspng decodes pixel (" << x << ", " << y << ") otherwise than "
            << DescribePixel(want);
      }
    }
  }
}

// Red 248–255, green 255 down to 248 and blue 250–252 all have top five bits 31, so the eight
// pixels reduce to 248,248,248. Together with 7,7,7, which reduces to 0, that is two colours. The
// file must therefore be a 1-bit palette of two entries that loads with the low bits and alpha
// gone.
TEST(PngTest, SixteenBitsKeepTheColorsOfTheBmpFile) {
  // Eight colours that differ only below the top five bits of each channel
  // are one colour at 16 bits: a 1-bit palette file of white and black.
  RasterImage image;
  ASSERT_TRUE(image.ChangeBitDepth(16));
  ASSERT_TRUE(image.SetDimensions(9, 1));
  for (int x = 0; x < 8; ++x) {
    image.PutPixel(x, 0,
                   ColorQuad{static_cast<std::uint8_t>(248 + x), static_cast<std::uint8_t>(255 - x),
                             static_cast<std::uint8_t>(250 + x % 3), static_cast<std::uint8_t>(x)});
  }
  image.PutPixel(8, 0, Rgb(7, 7, 7));
  const Bytes file = Encode(image);
  const testing::OracleImage oracle = testing::DecodeWithOracle(file);
  ASSERT_TRUE(oracle.ok);
  EXPECT_EQ(oracle.paletteSize, 2);
  EXPECT_EQ(oracle.bitDepth, 1);
  RasterImage back;
  ASSERT_TRUE(DecodePng(file.data(), file.size(), back).Ok());
  for (int x = 0; x < 8; ++x)
    EXPECT_TRUE(SamePixel(back.ReadPixel(x, 0), ColorQuad{248, 248, 248, 0})) << x;
  EXPECT_TRUE(SamePixel(back.ReadPixel(8, 0), ColorQuad{0, 0, 0, 0}));
}

// Three colours at alpha 255 fit a palette, so the file is colour type 3. The test requires a tRNS
// chunk anyway, and a 32-bit image after loading.
TEST(PngTest, OpaqueThirtyTwoBitImageOfFewColorsStaysThirtyTwoBit) {
  // Alpha 255 everywhere needs no transparency table to be drawn right, but
  // without one the file would load as an indexed image with alpha 0.
  RasterImage image;
  ASSERT_TRUE(image.ChangeBitDepth(32));
  ASSERT_TRUE(image.SetDimensions(5, 3));
  for (int x = 0; x < 5; ++x) {
    for (int y = 0; y < 3; ++y) image.PutPixel(x, y, WithAlpha(SetColor((x + y) % 3), 255));
  }
  const Bytes file = Encode(image);
  const testing::OracleImage oracle = testing::DecodeWithOracle(file);
  ASSERT_TRUE(oracle.ok);
  EXPECT_EQ(oracle.colorType, 3);
  EXPECT_TRUE(oracle.hasTransparency);
  RasterImage back;
  ASSERT_TRUE(DecodePng(file.data(), file.size(), back).Ok());
  EXPECT_EQ(back.BitDepth(), 32);
  EXPECT_EQ(FirstPixelDifference(back, image), "");
}

// Resolution comes in through a BMP header, is written as pHYs and is read back. When only one
// axis is set, the other is written as the default 3780.
TEST(PngTest, ResolutionTravelsInPixelsPerMetre) {
  struct Case {
    int horizontal, vertical;
    int loadedHorizontal, loadedVertical;
  };
  // A negative value makes the whole pHYs chunk be left out, so loading yields 0 on both axes
  // rather than keeping an earlier value.
  const Case cases[] = {
      {0, 0, 0, 0},           // not set: not written, and not set after loading
      {2834, 0, 2834, 3780},  // an unset field beside a set one: the default
      {0, 2834, 3780, 2834}, {11811, 39, 11811, 39}, {-5, 100, 0, 0},  // cannot be stored: left out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.horizontal) + " x " + std::to_string(c.vertical));
    RasterImage image;
    ASSERT_TRUE(image.SetDimensions(3, 2));
    // A BMP file lets the test set any resolution, negative ones included.
    testing::BmpFields fields;
    fields.biWidth = 3;
    fields.biHeight = 2;
    fields.biXPelsPerMeter = c.horizontal;
    fields.biYPelsPerMeter = c.vertical;
    const Bytes bmp = testing::BmpBytes(fields, Bytes(16, 0));
    ASSERT_TRUE(DecodeBmp(bmp.data(), bmp.size(), image));
    const Bytes file = Encode(image);
    // A pHYs chunk must be present exactly when the loaded image is expected to have a resolution.
    EXPECT_EQ(ChunkOffset(file, "pHYs") != 0, c.loadedHorizontal != 0);

    RasterImage back;
    // The 300 dpi preset shows that loading replaces the resolution, or clears it when the file
    // has no pHYs chunk.
    back.SetResolutionDpi(300, 300);  // replaced by the file's, or by none
    ASSERT_TRUE(DecodePng(file.data(), file.size(), back).Ok());
    EXPECT_EQ(back.HorizontalPixelsPerMetre(), c.loadedHorizontal);
    EXPECT_EQ(back.VerticalPixelsPerMetre(), c.loadedVertical);
  }
}

// A reader case: a file built by hand and what it must load as.
struct ReadCase {
  const char* label;
  PngParts parts;
  // The bit depth the decoder must choose, which need not match the file's bit depth.
  int depth;                                          // of the loaded image
  // Parts builds a single row, so the expected image is one pixel high and this many pixels wide.
  std::vector<ColorQuad> pixels;                      // row 0, left to right
  // Pairs of index and expected entry. Indices past the file's palette must read as kWhite.
  std::vector<std::pair<int, ColorQuad>> table = {};  // indexed images: entries to check
};

// Wraps one row of raw samples, before filtering, in PngParts. Empty palette or transparency
// vectors mean the chunk is left out.
PngParts Parts(int width, int bitDepth, int colorType, Bytes row, Bytes palette = {},
               Bytes transparency = {}) {
  PngParts parts;
  parts.width = width;
  parts.bitDepth = bitDepth;
  parts.colorType = colorType;
  parts.rows = {std::move(row)};
  parts.palette = std::move(palette);
  parts.transparency = std::move(transparency);
  return parts;
}

// Entry i is i, 255-i, i*7 truncated to a byte. Entry() computes the same colour, so entry 40 has
// blue 280 & 255 = 24.
Bytes Palette(int entries) {
  Bytes palette;
  for (int i = 0; i < entries; ++i) {
    palette.insert(palette.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                   static_cast<std::uint8_t>(i * 7)});
  }
  return palette;
}

ColorQuad Entry(int i) { return Rgb(i, 255 - i, (i * 7) & 255); }

ColorQuad Gray(int level, int alpha) {
  return ColorQuad{static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(level),
                   static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(alpha)};
}

std::vector<ReadCase> ReadCases() {
  // A gray tRNS chunk holds one big-endian 16-bit sample, here level 77.
  const Bytes gray77 = {0, 77};  // tRNS of a gray file: one 16-bit sample
  // Gray levels are scaled to 8 bits: 2-bit 1 becomes 85 and 4-bit 7 becomes 7*17 = 119. Plain
  // gray and RGB load as 24 bits with alpha 0. A tRNS chunk or an alpha channel makes the image 32
  // bits, with alpha 0 only at the transparent level or colour and 255 elsewhere. Palettes load at
  // 1, 4 or 8 bits, and a transparency table shorter than the palette leaves the remaining entries
  // at 255.
  return {
      {"gray, 1 bit",
       Parts(5, 1, 0, PackSamples({0, 1, 1, 0, 1}, 1)),
       24,
       {Gray(0, 0), Gray(255, 0), Gray(255, 0), Gray(0, 0), Gray(255, 0)}},
      {"gray, 2 bits",
       Parts(4, 2, 0, PackSamples({0, 1, 2, 3}, 2)),
       24,
       {Gray(0, 0), Gray(85, 0), Gray(170, 0), Gray(255, 0)}},
      {"gray, 4 bits",
       Parts(4, 4, 0, PackSamples({0, 1, 7, 15}, 4)),
       24,
       {Gray(0, 0), Gray(17, 0), Gray(119, 0), Gray(255, 0)}},
      {"gray, 8 bits", Parts(3, 8, 0, {0, 77, 255}), 24, {Gray(0, 0), Gray(77, 0), Gray(255, 0)}},
      {"gray with a transparent level",
       Parts(3, 8, 0, {0, 77, 255}, {}, gray77),
       32,
       {Gray(0, 255), Gray(77, 0), Gray(255, 255)}},
      {"gray, 2 bits, with a transparent level",
       Parts(3, 2, 0, PackSamples({1, 2, 3}, 2), {}, {0, 2}),
       32,
       {Gray(85, 255), Gray(170, 0), Gray(255, 255)}},
      {"RGB", Parts(2, 8, 2, {1, 2, 3, 250, 251, 252}), 24, {Rgb(1, 2, 3), Rgb(250, 251, 252)}},
      {"RGB with a transparent colour",
       Parts(3, 8, 2, {1, 2, 3, 1, 2, 4, 9, 9, 9}, {}, {0, 1, 0, 2, 0, 3}),
       32,
       {WithAlpha(Rgb(1, 2, 3), 0), WithAlpha(Rgb(1, 2, 4), 255), WithAlpha(Rgb(9, 9, 9), 255)}},
      {"RGBA",
       Parts(2, 8, 6, {1, 2, 3, 0, 250, 251, 252, 128}),
       32,
       {WithAlpha(Rgb(1, 2, 3), 0), WithAlpha(Rgb(250, 251, 252), 128)}},
      {"gray with alpha", Parts(2, 8, 4, {9, 0, 200, 128}), 32, {Gray(9, 0), Gray(200, 128)}},
      {"palette of 2, 1 bit",
       Parts(3, 1, 3, PackSamples({1, 0, 1}, 1), Palette(2)),
       1,
       {Entry(1), Entry(0), Entry(1)},
       {{0, Entry(0)}, {1, Entry(1)}}},
      {"palette of 3, 2 bits",
       Parts(4, 2, 3, PackSamples({2, 0, 1, 2}, 2), Palette(3)),
       4,
       {Entry(2), Entry(0), Entry(1), Entry(2)},
       {{0, Entry(0)}, {2, Entry(2)}, {3, kWhite}, {15, kWhite}}},
      {"palette of 16, 4 bits",
       Parts(3, 4, 3, PackSamples({15, 0, 9}, 4), Palette(16)),
       4,
       {Entry(15), Entry(0), Entry(9)},
       {{0, Entry(0)}, {15, Entry(15)}}},
      {"palette of 17, 8 bits",
       Parts(2, 8, 3, {16, 3}, Palette(17)),
       8,
       {Entry(16), Entry(3)},
       {{16, Entry(16)}, {17, kWhite}, {255, kWhite}}},
      {"palette of 256, 8 bits",
       Parts(2, 8, 3, {255, 128}, Palette(256)),
       8,
       {Entry(255), Entry(128)},
       {{255, Entry(255)}}},
      {"palette with a transparency table",
       Parts(3, 8, 3, {0, 1, 2}, Palette(3), {10, 20}),
       32,
       {WithAlpha(Entry(0), 10), WithAlpha(Entry(1), 20), WithAlpha(Entry(2), 255)}},
  };
}

// Its ASSERTs end only this helper, so the remaining cases still run after one fails.
void ExpectLoadsAs(const ReadCase& c, const Bytes& file) {
  SCOPED_TRACE(c.label);
  RasterImage image;
  const PngResult result = DecodePng(file.data(), file.size(), image);
  ASSERT_TRUE(result.Ok()) << PngStatusText(result.status);
  EXPECT_EQ(image.BitDepth(), c.depth);
  ASSERT_EQ(image.Width(), static_cast<int>(c.pixels.size()));
  ASSERT_EQ(image.Height(), 1);
  for (std::size_t x = 0; x < c.pixels.size(); ++x) {
    EXPECT_TRUE(SamePixel(image.ReadPixel(static_cast<int>(x), 0), c.pixels[x]))
        << "pixel " << x << ": " << DescribePixel(image.ReadPixel(static_cast<int>(x), 0))
        << ", not " << DescribePixel(c.pixels[x]);
  }
  for (const auto& [index, entry] : c.table) {
    EXPECT_TRUE(SamePixel(image.PaletteEntry(index), entry)) << "entry " << index;
  }
}

TEST(PngTest, EveryColorTypeLoadsExactly) {
  for (const ReadCase& c : ReadCases()) ExpectLoadsAs(c, BuildPng(c.parts));
}

TEST(PngTest, AncillaryChunksDoNotChangeThePixels) {
  // Gamma, a colour space, text, a significant-bits chunk and a chunk of no
  // known kind: the pixels are taken as stored.
  ReadCase c = {"RGB with ancillary chunks",
                Parts(2, 8, 2, {1, 2, 3, 250, 251, 252}),
                24,
                {Rgb(1, 2, 3), Rgb(250, 251, 252)}};
  // Values are passed as stored. "kvGl" starts with a lowercase letter, which marks an ancillary
  // chunk that a reader may skip.
  c.parts.extraChunks = {PngChunk("gAMA", {0, 0, 0x2B, 0x67}), PngChunk("sRGB", {0}),
                         PngChunk("tEXt", {'K', 0, 'v'}), PngChunk("sBIT", {4, 4, 4}),
                         PngChunk("kvGl", {1, 2, 3})};
  ExpectLoadsAs(c, BuildPng(c.parts));
}

// 0x0B12 is 2834 and 0x0EC4 is 3780. Unit 1 means metres and sets those values. Unit 0 leaves the
// resolution at 0 rather than at the 300 dpi preset.
TEST(PngTest, ResolutionComesOnlyInMetres) {
  for (int unit : {0, 1}) {
    PngParts parts = Parts(1, 8, 0, {5});
    parts.extraChunks = {
        PngChunk("pHYs", {0, 0, 0x0B, 0x12, 0, 0, 0x0E, 0xC4, static_cast<std::uint8_t>(unit)})};
    const Bytes file = BuildPng(parts);
    RasterImage image;
    image.SetResolutionDpi(300, 300);
    ASSERT_TRUE(DecodePng(file.data(), file.size(), image).Ok());
    EXPECT_EQ(image.HorizontalPixelsPerMetre(), unit == 1 ? 2834 : 0) << "unit " << unit;
    EXPECT_EQ(image.VerticalPixelsPerMetre(), unit == 1 ? 3780 : 0) << "unit " << unit;
  }
}

// A file of the RGB case with `change` applied to its bytes.
template <typename Change>
Bytes Damaged(Change change) {
  // The lambda edits the bytes of a valid file in place.
  Bytes file = BuildPng(Parts(2, 8, 2, {1, 2, 3, 250, 251, 252}));
  change(file);
  return file;
}

// Builds a valid file and overwrites its IHDR, which always sits right after the 8-byte signature.
// The new chunk is the same 25 bytes: length, type, 13 data bytes and CRC. The last three header
// bytes are compression, filter and interlace, all 0.
Bytes Header(std::uint32_t width, std::uint32_t height, int bitDepth, int colorType) {
  PngParts parts = Parts(1, bitDepth, colorType, {});
  Bytes file = BuildPng(parts);
  Bytes header = {static_cast<std::uint8_t>(width >> 24),
                  static_cast<std::uint8_t>(width >> 16),
                  static_cast<std::uint8_t>(width >> 8),
                  static_cast<std::uint8_t>(width),
                  static_cast<std::uint8_t>(height >> 24),
                  static_cast<std::uint8_t>(height >> 16),
                  static_cast<std::uint8_t>(height >> 8),
                  static_cast<std::uint8_t>(height),
                  static_cast<std::uint8_t>(bitDepth),
                  static_cast<std::uint8_t>(colorType),
                  0,
                  0,
                  0};
  const Bytes ihdr = PngChunk("IHDR", header);
  std::copy(ihdr.begin(), ihdr.end(), file.begin() + 8);
  // 8 + 25 = 33 bytes. The header values must be refused before any later chunk is needed.
  file.resize(8 + ihdr.size());  // the header alone: nothing after it is needed
  return file;
}

// Each damaged file must give its own status through both DecodePng and LoadPng. After a refusal,
// the image must be reset to 1x1, 1-bit white while keeping its resolution.
TEST(PngTest, RefusedFilesGiveTheirStatusAndResetTheImage) {
  PngParts interlaced = Parts(2, 8, 2, {1, 2, 3, 250, 251, 252});
  interlaced.interlace = 1;
  PngParts manyChunks = Parts(1, 8, 0, {5});
  for (int i = 0; i < 1001; ++i) manyChunks.extraChunks.push_back(PngChunk("tEXt", {'k', 0, 'v'}));
  const Bytes good = Damaged([](Bytes&) {});
  // ChunkOffset gives the start of a chunk's length field, so a chunk's data begins 8 bytes later.
  const std::size_t idat = ChunkOffset(good, "IDAT");
  const std::size_t iend = ChunkOffset(good, "IEND");
  RasterImage bmp;
  ASSERT_TRUE(bmp.SetDimensions(2, 2));
  Bytes bmpFile;
  ASSERT_TRUE(EncodeBmp(bmp, bmpFile));
  // LoadPng reads each case from a file as well: both paths must refuse
  // alike.
  ScratchDir dir;

  const struct {
    const char* label;
    Bytes file;
    PngStatus status;
  } cases[] = {
      {"empty", {}, PngStatus::kNotPng},
      {"a BMP file", bmpFile, PngStatus::kNotPng},
      {"seven bytes of the signature", Bytes(good.begin(), good.begin() + 7), PngStatus::kNotPng},
      {"a signature one bit off", Damaged([](Bytes& f) { f[1] ^= 0x20; }), PngStatus::kNotPng},
      {"16-bit gray", BuildPng(Parts(1, 16, 0, {0, 1})), PngStatus::kSixteenBit},
      {"16-bit RGBA", BuildPng(Parts(1, 16, 6, Bytes(8, 1))), PngStatus::kSixteenBit},
      {"interlaced", BuildPng(interlaced), PngStatus::kInterlaced},
      {"cut in the header", Bytes(good.begin(), good.begin() + 20), PngStatus::kTruncated},
      {"cut in the pixel data", Bytes(good.begin(), good.begin() + idat + 12),
       PngStatus::kTruncated},
      {"cut before the end chunk", Bytes(good.begin(), good.begin() + iend), PngStatus::kTruncated},
      {"a bad CRC in the header", Damaged([](Bytes& f) { f[29] ^= 1; }), PngStatus::kCorrupt},
      {"a bad CRC in the pixel data", Damaged([idat](Bytes& f) { f[idat + 9] ^= 1; }),
       PngStatus::kCorrupt},
      {"a bad CRC in a text chunk",
       [] {
         PngParts parts = Parts(1, 8, 0, {5});
         parts.extraChunks = {PngChunk("tEXt", {'k', 0, 'v'})};
         Bytes f = BuildPng(parts);
         // Offset +10 is the 'v' data byte. Flipping it without recomputing the CRC makes the
         // chunk fail its check.
         f[ChunkOffset(f, "tEXt") + 10] ^= 1;
         return f;
       }(),
       PngStatus::kCorrupt},
      {"a bad zlib checksum",
       [] {
         Bytes f = BuildPng(Parts(2, 8, 2, {1, 2, 3, 250, 251, 252}));
         const std::size_t at = ChunkOffset(f, "IDAT");
         // Only the low two length bytes are read, which is enough for the small chunk built here.
         const std::size_t length = static_cast<std::size_t>(f[at + 2]) << 8 | f[at + 3];
         Bytes data(f.begin() + at + 8, f.begin() + at + 8 + length);
         data.back() ^= 1;  // the last byte of the Adler-32 sum; the CRC is made anew
         const Bytes chunk = PngChunk("IDAT", data);
         std::copy(chunk.begin(), chunk.end(), f.begin() + at);
         return f;
       }(),
       PngStatus::kCorrupt},
      {"an index beyond the palette", BuildPng(Parts(3, 8, 3, {0, 2, 1}, Palette(2))),
       PngStatus::kCorrupt},
      {"a palette file without a palette", BuildPng(Parts(1, 8, 3, {0})), PngStatus::kCorrupt},
      {"a bit depth of 3", Header(1, 1, 3, 0), PngStatus::kCorrupt},
      {"colour type 5", Header(1, 1, 8, 5), PngStatus::kCorrupt},
      {"16385 x 16384 pixels", Header(16385, 16384, 8, 0), PngStatus::kTooLarge},
      {"a row of 2^28 + 1 pixels", Header((1u << 28) + 1, 1, 8, 0), PngStatus::kTooLarge},
      {"the largest header", Header(0x7FFFFFFF, 0x7FFFFFFF, 8, 6), PngStatus::kTooLarge},
      {"1001 text chunks", BuildPng(manyChunks), PngStatus::kTooLarge},
  };
  // The 16385 x 16384 and 2^28 + 1 cases each lie just past 16384 * 16384 = 2^28 pixels. In the
  // offsets above, f[29] is the first IHDR CRC byte, at 8 + 4 + 4 + 13, and idat + 9 is the second
  // IDAT data byte.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    for (bool fromFile : {false, true}) {
      RasterImage image;
      ASSERT_TRUE(image.ChangeBitDepth(24));
      ASSERT_TRUE(image.SetDimensions(4, 3));
      // 72 and 300 dpi are stored as 2834 and 11811 pixels per metre, which the checks below
      // expect to survive the refusal.
      image.SetResolutionDpi(72, 300);
      PngResult result;
      if (fromFile) {
        const std::string path = dir.Path("refused.png");
        testing::WriteFile(path, c.file);
        result = LoadPng(path.c_str(), image);
      } else {
        result = DecodePng(c.file.data(), c.file.size(), image);
      }
      EXPECT_EQ(result.status, c.status)
          << (fromFile ? "LoadPng: " : "DecodePng: ") << PngStatusText(result.status);
      // Format refusals carry no errno. Only failures of the file system set errorNumber.
      EXPECT_EQ(result.errorNumber, 0);
      EXPECT_EQ(image.BitDepth(), 1);
      EXPECT_EQ(image.Width(), 1);
      EXPECT_EQ(image.Height(), 1);
      EXPECT_TRUE(SamePixel(image.ReadPixel(0, 0), kWhite));
      EXPECT_EQ(image.HorizontalPixelsPerMetre(), 2834);  // the resolution stays
      EXPECT_EQ(image.VerticalPixelsPerMetre(), 11811);
    }
  }
}

TEST(PngTest, FilesThatCannotBeReadOrWrittenSayWhy) {
  ScratchDir dir;
  RasterImage image;
  ASSERT_TRUE(image.SetDimensions(3, 2));
  // Each call runs while the array is built, in order, and its result is kept for the checks
  // below.
  const struct {
    const char* label;
    PngResult result;
    PngStatus status;
    int errorNumber;
  } cases[] = {
      {"load, null path", LoadPng(nullptr, image), PngStatus::kCannotOpen, EINVAL},
      {"load, missing file", LoadPng(dir.Path("missing.png").c_str(), image),
       PngStatus::kCannotOpen, ENOENT},
      {"load, a directory", LoadPng(dir.Path("").c_str(), image), PngStatus::kCannotRead, EISDIR},
      {"save, null path", SavePng(image, nullptr), PngStatus::kCannotWrite, EINVAL},
      {"save, missing directory", SavePng(image, dir.Path("missing/x.png").c_str()),
       PngStatus::kCannotWrite, ENOENT},
      {"save, a full disk", SavePng(image, "/dev/full"), PngStatus::kCannotWrite, ENOSPC},
      {"decode, null bytes", DecodePng(nullptr, 10, image), PngStatus::kNotPng, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result.status, c.status) << c.label << ": " << PngStatusText(c.result.status);
    EXPECT_EQ(c.result.errorNumber, c.errorNumber)
        << c.label << ": " << std::strerror(c.result.errorNumber);
  }
}

TEST(PngTest, SavedFileLoadsBack) {
  ScratchDir dir;
  RasterImage image;
  MakeImage(image, 32, 21, 9, 0);
  const std::string path = dir.Path("image.png");
  ASSERT_TRUE(SavePng(image, path.c_str()).Ok());
  // SavePng must write exactly the bytes EncodePng produces.
  EXPECT_EQ(ReadWholeFile(path), Encode(image));
  RasterImage back;
  ASSERT_TRUE(LoadPng(path.c_str(), back).Ok());
  EXPECT_EQ(back.BitDepth(), 32);
  EXPECT_EQ(FirstPixelDifference(back, image), "");
}

TEST(PngTest, FailedSaveLeavesTheOldFileAndBytes) {
  ScratchDir dir;
  const std::string path = dir.Path("old.png");
  testing::WriteFile(path, std::string("the old file"));
  RasterImage image;
  MakeImage(image, 24, 64, 64, 0);
  Bytes out = {1, 2, 3};
  {
    // While noRows lives, the 64x64, 24-bit encode fails for lack of memory. Both paths must then
    // leave their target alone: the old file keeps its text and `out` keeps its three bytes.
    testing::FailLargeAllocations noRows(4096);
    const PngResult saved = SavePng(image, path.c_str());
    EXPECT_EQ(saved.status, PngStatus::kNoMemory);
    EXPECT_EQ(EncodePng(image, out).status, PngStatus::kNoMemory);
  }
  EXPECT_EQ(ReadWholeFile(path),
            Bytes({'t', 'h', 'e', ' ', 'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'}));
  EXPECT_EQ(out, Bytes({1, 2, 3}));
}

TEST(PngTest, EveryStatusHasItsOwnText) {
  std::vector<std::string> texts;
  // Walks every integer from kOk to kNoMemory. The enumerators in between must be contiguous, and
  // each must map to a non-empty text that no earlier status uses.
  for (int s = static_cast<int>(PngStatus::kOk); s <= static_cast<int>(PngStatus::kNoMemory); ++s) {
    const std::string text = PngStatusText(static_cast<PngStatus>(s));
    EXPECT_FALSE(text.empty()) << s;
    for (const std::string& earlier : texts) EXPECT_NE(text, earlier) << s;
    texts.push_back(text);
  }
}

}  // namespace
}  // namespace korvel
