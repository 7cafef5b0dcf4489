// SPDX-License-Identifier: MIT
//
// DecodeBmp and LoadBmp, the row decoders and ReadChecked: round trips at
// every depth, hand-built files for every refusal and tolerance, files cut
// at every byte, files (and pipes) loading as their bytes decode, and
// cross-checks with independent encoders and decoders.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "image/truecolor_kernels.h"
#include "korvelgraphline/bmp_codec.h"
#include "korvelgraphline/bmp_reader.h"
#include "korvelgraphline/raster_image.h"
#include "support/image_fixtures.h"
#include "support/kept_by_depth.h"
#include "support/stb_codec.h"
#include "support/test_files.h"

namespace korvel {
namespace {

using testing::Bgra;
using testing::BmpBytes;
using testing::BmpFields;
using testing::FillRandomPixels;
using testing::Rgb;
using testing::ScratchDir;
using testing::WriteFile;
using Bytes = std::vector<std::uint8_t>;

// White with alpha 0 is what pixels hold when nothing was decoded into them. kMark is a colour no
// load produces by chance, so a pixel still holding it shows the image was left alone.
constexpr ColorQuad kWhite = {255, 255, 255, 0};
constexpr ColorQuad kMark = {1, 2, 3, 4};

// Bytes in a stored row, padded to a multiple of 4: width 5 at 4 bits is 20 bits, (20 + 31) / 32 *
// 4 = 4 bytes; width 5 at 24 bits is 120 bits, 16 bytes.
std::size_t RowBytes(int width, int depth) {
  return (static_cast<std::size_t>(width) * depth + 31) / 32 * 4;
}

// The image every load starts from: 4 x 3 at 24 bits, one marked pixel,
// 2834 x 11811 pixels per metre.
void Prepare(RasterImage& image) {
  // The resolution differs from the 3780 that BmpFields files carry, so a check can tell whether a
  // load took the file's resolution or kept this one.
  ASSERT_TRUE(image.ChangeBitDepth(24));
  ASSERT_TRUE(image.SetDimensions(4, 3));
  image.PutPixel(1, 2, kMark);
  image.SetResolutionDpi(72, 300);
}

// Matches Prepare field for field: the image a refusal that changes nothing must leave.
void ExpectUntouched(const RasterImage& image) {
  EXPECT_EQ(image.BitDepth(), 24);
  EXPECT_EQ(image.Width(), 4);
  EXPECT_EQ(image.Height(), 3);
  EXPECT_EQ(Bgra(image.ReadPixel(1, 2)), Bgra(kMark));
  EXPECT_EQ(image.HorizontalPixelsPerMetre(), 2834);
  EXPECT_EQ(image.VerticalPixelsPerMetre(), 11811);
}

// 1 x 1 at one bit with the standard table and a white pixel.
void ExpectReset(const RasterImage& image, int horizontal, int vertical) {
  EXPECT_EQ(image.BitDepth(), 1);
  EXPECT_EQ(image.Width(), 1);
  EXPECT_EQ(image.Height(), 1);
  EXPECT_EQ(Bgra(image.ReadPixel(0, 0)), Bgra(kWhite));
  EXPECT_EQ(Bgra(image.PaletteEntry(0)), Bgra(Rgb(0, 0, 0)));
  EXPECT_EQ(Bgra(image.PaletteEntry(1)), Bgra(kWhite));
  EXPECT_EQ(image.HorizontalPixelsPerMetre(), horizontal);
  EXPECT_EQ(image.VerticalPixelsPerMetre(), vertical);
}

// Decodes bytes as a BMP file into image.
bool DecodeBytes(const Bytes& bytes, RasterImage& image) {
  return DecodeBmp(bytes.data(), bytes.size(), image);
}

// ReadChecked on a stream over the seven bytes "ABCDEFG".
class ReadCheckedTest : public ::testing::Test {
 protected:
  // Each test starts from a fresh stream positioned at 'A'.
  void SetUp() override {
    WriteFile(dir_.Path("abc"), std::string("ABCDEFG"));
    stream_ = std::fopen(dir_.Path("abc").c_str(), "rb");
    ASSERT_NE(stream_, nullptr);
  }
  void TearDown() override { std::fclose(stream_); }

  ScratchDir dir_;
  std::FILE* stream_ = nullptr;
};

// The arguments follow fread: item size, then count. Size 2 with count 3 finds four bytes, so two
// whole items land and the call reports false. After the stream has hit its end even an empty
// request reports false, though on a fresh stream the next test shows empty requests succeed.
TEST_F(ReadCheckedTest, WholeItemsArriveAndACutItemLeavesItsDestination) {
  char out[10] = "---------";
  EXPECT_TRUE(ReadChecked(out, 3, 1, stream_));
  EXPECT_EQ(std::string(out), "ABC------");
  EXPECT_FALSE(ReadChecked(out, 2, 3, stream_));  // DE, FG, then nothing
  EXPECT_EQ(std::string(out), "DEFG-----");
  EXPECT_FALSE(ReadChecked(out, 0, 0, stream_));  // at the end: false
  EXPECT_FALSE(ReadChecked(out, 1, 1, stream_));
  EXPECT_EQ(std::string(out), "DEFG-----");
}

// Only three bytes remain for a four-byte item, so none of them are copied: out keeps "ABCD" from
// the first read.
TEST_F(ReadCheckedTest, ACutSingleItemIsNotWritten) {
  char out[10] = "---------";
  EXPECT_TRUE(ReadChecked(out, 4, 1, stream_));
  EXPECT_FALSE(ReadChecked(out, 4, 1, stream_));  // only EFG left
  EXPECT_EQ(std::string(out), "ABCD-----");
}

// Empty requests succeed without consuming anything. Negative sizes or counts, a null destination
// and a null stream fail without writing. The final read still gets 'A', which proves none of
// these calls moved the stream.
TEST_F(ReadCheckedTest, NothingIsReadForEmptyOrInvalidRequests) {
  char out[10] = "---------";
  EXPECT_TRUE(ReadChecked(out, 3, 0, stream_));
  EXPECT_TRUE(ReadChecked(out, 0, 3, stream_));
  EXPECT_FALSE(ReadChecked(out, -1, 2, stream_));
  EXPECT_FALSE(ReadChecked(out, 2, -1, stream_));
  EXPECT_FALSE(ReadChecked(nullptr, 1, 1, stream_));
  EXPECT_FALSE(ReadChecked(out, 1, 1, nullptr));
  EXPECT_EQ(std::string(out), "---------");
  EXPECT_TRUE(ReadChecked(out, 1, 1, stream_));
  EXPECT_EQ(out[0], 'A');
}

// 5000-byte items: the first arrives whole and nothing is written past it (byte 5000 stays 0).
// Only 4000 bytes remain for the second, which then leaves its destination entirely zero.
TEST(ReadCheckedLargeItemTest, ItemsBeyondTheScratchBufferAreWholeOrUntouched) {
  ScratchDir dir;
  WriteFile(dir.Path("big"), Bytes(9000, 0x5A));
  std::FILE* stream = std::fopen(dir.Path("big").c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  Bytes out(6000, 0);
  EXPECT_TRUE(ReadChecked(out.data(), 5000, 1, stream));
  EXPECT_EQ(out[4999], 0x5A);
  EXPECT_EQ(out[5000], 0);
  Bytes second(6000, 0);
  EXPECT_FALSE(ReadChecked(second.data(), 5000, 1, stream));  // 4000 left
  EXPECT_EQ(second, Bytes(6000, 0));
  std::fclose(stream);
}

// What a loaded pixel must be, given the pixel that was saved at depth.
ColorQuad AfterRoundTrip(const RasterImage& saved, int x, int y) {
  // KeptByDepth gets the saved pixel and a function giving the table colour nearest to it, which
  // is what an indexed depth stores in place of the pixel.
  return testing::KeptByDepth(saved.BitDepth(), saved.ReadPixel(x, y), [&](const ColorQuad& p) {
    return saved.PaletteEntry(saved.NearestPaletteIndex(p));
  });
}

// Random pixels, and at indexed depths a random table with some pixels set
// to its entries exactly.
void MakeTestImage(RasterImage& image, int depth, int width, int height, std::uint32_t seed) {
  ASSERT_TRUE(image.ChangeBitDepth(depth));
  ASSERT_TRUE(image.SetDimensions(width, height));
  FillRandomPixels(image, seed);
  std::mt19937 random(seed);
  // The depth <= 8 in both loop conditions makes these loops run zero times at 16, 24 and 32 bits.
  for (int i = 0; i < image.ColorCount() && depth <= 8; ++i) {
    const std::uint32_t v = random();
    image.SetPaletteEntry(i,
                          ColorQuad{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                    static_cast<std::uint8_t>(v >> 16), 0});
  }
  // Pixels set to table entries exactly, at every second column, so exact matches are checked as
  // well as nearest ones.
  for (int x = 0; x < width && depth <= 8; x += 2) {
    image.PutPixel(x, x % height,
                   image.PaletteEntry(static_cast<int>(random() % image.ColorCount())));
  }
  // 300 x 150 dpi differs from Prepare's 72 x 300, so a load that kept the old resolution would
  // fail the comparison.
  image.SetResolutionDpi(300, 150);
}

// A test image (MakeTestImage) encoded as a BMP file into bytes.
void EncodeTestImage(RasterImage& image, Bytes& bytes, int depth, int width, int height,
                     std::uint32_t seed) {
  MakeTestImage(image, depth, width, height, seed);
  ASSERT_TRUE(EncodeBmp(image, bytes));
}

TEST(LoadBmpTest, EveryDepthRoundTrips) {
  // The seed advances per case, so each size and depth gets different pixels.
  std::uint32_t seed = 1;
  for (int depth : {1, 4, 8, 16, 24, 32}) {
    for (auto [width, height] : {std::pair{1, 1}, {3, 2}, {17, 65}, {130, 9}, {5, 129}}) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + "@" +
                   std::to_string(depth));
      RasterImage saved;
      Bytes file;
      ASSERT_NO_FATAL_FAILURE(EncodeTestImage(saved, file, depth, width, height, seed++));
      RasterImage loaded;
      // The target starts as Prepare's image, so any field the decoder fails to replace shows up
      // as a mismatch.
      Prepare(loaded);
      ASSERT_TRUE(DecodeBytes(file, loaded));
      ASSERT_EQ(loaded.BitDepth(), depth);
      ASSERT_EQ(loaded.Width(), width);
      ASSERT_EQ(loaded.Height(), height);
      EXPECT_EQ(loaded.HorizontalPixelsPerMetre(), saved.HorizontalPixelsPerMetre());
      EXPECT_EQ(loaded.VerticalPixelsPerMetre(), saved.VerticalPixelsPerMetre());
      // At indexed depths all 256 entries are compared, also those beyond the depth's own count.
      for (int i = 0; i < 256 && depth <= 8; ++i) {
        ASSERT_EQ(Bgra(loaded.PaletteEntry(i)), Bgra(saved.PaletteEntry(i))) << "entry " << i;
      }
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          ASSERT_EQ(Bgra(loaded.ReadPixel(x, y)), Bgra(AfterRoundTrip(saved, x, y)))
              << x << "," << y;
        }
      }
    }
  }
}

// Headers and rest for the refusals: the file says 5000 x 6000 pixels per
// metre, so a refusal after the headers leaves that resolution.
TEST(LoadBmpTest, RefusedFiles) {
  // kUntouched: a wrong signature leaves the image as Prepare made it. kResetKeepsResolution:
  // headers not whole reset the image and keep 2834 x 11811. kResetTakesFileResolution: headers
  // read whole but a value refused resets the image with the file's 5000 x 6000.
  enum Outcome { kUntouched, kResetKeepsResolution, kResetTakesFileResolution };
  struct Case {
    const char* what;
    Bytes bytes;
    Outcome outcome;
  };
  // Builds a valid 16-byte-payload file whose resolution marks it, then lets change alter one
  // field.
  auto file = [](auto change) {
    BmpFields f;
    f.biXPelsPerMeter = 5000;
    f.biYPelsPerMeter = 6000;
    change(f);
    return BmpBytes(f, Bytes(16, 0));
  };
  const Bytes valid = file([](BmpFields&) {});
  // Prefixes of the valid file, for refusals before the 54 header bytes are complete.
  auto cut = [&valid](std::size_t length) { return Bytes(valid.begin(), valid.begin() + length); };
  const std::vector<Case> cases = {
      {"not BM", file([](BmpFields& f) { f.bfType = 0x5958; }), kUntouched},
      {"BM reversed", file([](BmpFields& f) { f.bfType = 0x424D; }), kUntouched},
      {"empty", {}, kResetKeepsResolution},
      {"one byte", cut(1), kResetKeepsResolution},
      {"cut in the file header", cut(9), kResetKeepsResolution},
      {"cut after the file header", cut(14), kResetKeepsResolution},
      {"cut in the info header", cut(40), kResetKeepsResolution},
      {"one byte short of the headers", cut(53), kResetKeepsResolution},
      {"compression 1", file([](BmpFields& f) { f.biCompression = 1; }), kResetTakesFileResolution},
      {"compression 2", file([](BmpFields& f) { f.biCompression = 2; }), kResetTakesFileResolution},
      {"compression 4", file([](BmpFields& f) { f.biCompression = 4; }), kResetTakesFileResolution},
      {"compression 2^31 + 3", file([](BmpFields& f) { f.biCompression = 0x80000003u; }),
       kResetTakesFileResolution},
      {"bit fields at 24 bits", file([](BmpFields& f) { f.biCompression = 3; }),
       kResetTakesFileResolution},
      {"bit fields at 32 bits", file([](BmpFields& f) { f.biCompression = 3, f.biBitCount = 32; }),
       kResetTakesFileResolution},
      {"bit fields at 8 bits", file([](BmpFields& f) { f.biCompression = 3, f.biBitCount = 8; }),
       kResetTakesFileResolution},
      {"depth 0", file([](BmpFields& f) { f.biBitCount = 0; }), kResetTakesFileResolution},
      {"depth 2", file([](BmpFields& f) { f.biBitCount = 2; }), kResetTakesFileResolution},
      {"depth 15", file([](BmpFields& f) { f.biBitCount = 15; }), kResetTakesFileResolution},
      {"depth 64", file([](BmpFields& f) { f.biBitCount = 64; }), kResetTakesFileResolution},
      {"width 0", file([](BmpFields& f) { f.biWidth = 0; }), kResetTakesFileResolution},
      {"width -1", file([](BmpFields& f) { f.biWidth = -1; }), kResetTakesFileResolution},
      {"height 0", file([](BmpFields& f) { f.biHeight = 0; }), kResetTakesFileResolution},
      {"height -10: rows top-down", file([](BmpFields& f) { f.biHeight = -10; }),
       kResetTakesFileResolution},
      {"2^28 + 16384 pixels", file([](BmpFields& f) { f.biWidth = 16385, f.biHeight = 16384; }),
       kResetTakesFileResolution},
      {"2^28 + 1 pixels in one row",
       file([](BmpFields& f) { f.biWidth = (1 << 28) + 1, f.biBitCount = 8; }),
       kResetTakesFileResolution},
      {"width x depth of 2^31", file([](BmpFields& f) { f.biWidth = 1 << 26, f.biBitCount = 32; }),
       kResetTakesFileResolution},
      {"largest width and height",
       file([](BmpFields& f) { f.biWidth = INT32_MAX, f.biHeight = INT32_MAX; }),
       kResetTakesFileResolution},
  };
  // Every case must fail; the outcome then decides which state the image must be in.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RasterImage image;
    Prepare(image);
    EXPECT_FALSE(DecodeBytes(c.bytes, image));
    switch (c.outcome) {
      case kUntouched:
        ExpectUntouched(image);
        break;
      case kResetKeepsResolution:
        ExpectReset(image, 2834, 11811);
        break;
      case kResetTakesFileResolution:
        ExpectReset(image, 5000, 6000);
        break;
    }
  }
  // Null, missing and a directory: no header bytes arrive, so the image resets and keeps its
  // resolution.
  for (const char* path : {static_cast<const char*>(nullptr), "/no/such/file.bmp", "/"}) {
    SCOPED_TRACE(path == nullptr ? "null path" : path);
    RasterImage image;
    Prepare(image);
    EXPECT_FALSE(image.LoadBmp(path));
    ExpectReset(image, 2834, 11811);
  }
  RasterImage image;
  Prepare(image);
  // A null pointer counts as no data even with length 54 claimed.
  EXPECT_FALSE(DecodeBmp(nullptr, 54, image));  // no data, whatever the length
  ExpectReset(image, 2834, 11811);
}

TEST(LoadBmpTest, ExactlyTwoTo28PixelsAreAccepted) {
  // 2^14 x 2^14 is exactly 2^28 pixels, the largest count accepted, while 16385 x 16384 above is
  // refused. Three payload bytes cannot fill the first stored pixel, the bottom-left one, so it
  // stays white and the load still succeeds.
  BmpFields f;
  f.biWidth = 1 << 14;
  f.biHeight = 1 << 14;
  RasterImage image;
  ASSERT_TRUE(DecodeBytes(BmpBytes(f, {1, 2, 3}), image));  // the first pixel cut short
  EXPECT_EQ(image.Width(), 1 << 14);
  EXPECT_EQ(image.Height(), 1 << 14);
  EXPECT_EQ(Bgra(image.ReadPixel(0, (1 << 14) - 1)), Bgra(kWhite));
}

// Small hand-built files whose every pixel is known.
TEST(LoadBmpTest, KnownFiles) {
  struct Case {
    const char* what;
    BmpFields fields;
    Bytes rest;
    int width, height;
    std::vector<ColorQuad> pixels;  // top row first
    std::vector<std::pair<int, ColorQuad>> entries;
  };
  // Only size, depth, bfOffBits and compression vary; every other field keeps BmpFields' defaults.
  auto fields = [](int width, int height, int depth, std::uint32_t offBits,
                   std::uint32_t compression = 0) {
    BmpFields f;
    f.biWidth = width;
    f.biHeight = height;
    f.biBitCount = static_cast<std::uint16_t>(depth);
    f.bfOffBits = offBits;
    f.biCompression = compression;
    return f;
  };
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  // Entry i is (i, i + 1, i + 2, i + 3), so an entry's colour reveals its index. fullTable fills
  // the rest of 256 entries with 0x40.
  Bytes sixteenEntries;  // entry i is (i, i + 1, i + 2, i + 3)
  for (int i = 0; i < 16; ++i) {
    for (int b = 0; b < 4; ++b) sixteenEntries.push_back(static_cast<std::uint8_t>(i + b));
  }
  Bytes fullTable = sixteenEntries;
  fullTable.resize(1024, 0x40);
  const ColorQuad c1 = {1, 2, 3, 0}, c4 = {4, 5, 6, 0}, c7 = {7, 8, 9, 0}, c10 = {10, 11, 12, 0};
  const std::vector<Case> cases = {
      {"2 x 2 at 24 bits, first stored row at the bottom",
       fields(2, 2, 24, 54),
       {7, 8, 9, 10, 11, 12, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0},
       2,
       2,
       {c1, c4, c7, c10},
       {}},
      {"32 bits keep the fourth byte as alpha",
       fields(2, 1, 32, 54),
       {1, 2, 3, 4, 5, 6, 7, 8},
       2,
       1,
       {{1, 2, 3, 4}, {5, 6, 7, 8}},
       {}},
      {"16 entries for room of 16, the rest white, no skip",
       fields(2, 1, 8, 54 + 64),
       join({sixteenEntries, {5, 20, 0, 0}}),
       2,
       1,
       {{5, 6, 7, 8}, kWhite},
       {{15, {15, 16, 17, 18}}, {16, kWhite}, {255, kWhite}}},
      {"a gap of 10 after the whole table is skipped",
       fields(1, 1, 8, 54 + 1024 + 10),
       join({fullTable, Bytes(10, 0xEE), {7, 0, 0, 0}}),
       1,
       1,
       {{7, 8, 9, 10}},
       {{200, {0x40, 0x40, 0x40, 0x40}}}},
      {"bfOffBits below 54: no entry read, all white",
       fields(1, 1, 8, 40),
       {3, 0, 0, 0},
       1,
       1,
       {kWhite},
       {{0, kWhite}, {3, kWhite}}},
      {"1 bit, width 1: only bit 7 counts",
       fields(1, 2, 1, 62),
       {0, 0, 0, 0, 255, 255, 255, 9, 0x7F, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0},
       1,
       2,
       {{255, 255, 255, 9}, {0, 0, 0, 0}},
       {{1, {255, 255, 255, 9}}}},
      {"4 bits, high nibble first",
       fields(3, 1, 4, 54 + 64),
       join({sixteenEntries, {0x1E, 0x3F, 0, 0}}),
       3,
       1,
       {{1, 2, 3, 4}, {14, 15, 16, 17}, {3, 4, 5, 6}},
       {}},
      {"16 bits, 5-6-5 bit fields",
       fields(3, 1, 16, 66, 3),
       {0x00, 0xF8, 0,    0,    0xE0, 0x07, 0,    0,    0x1F, 0,
        0,    0,    0xFF, 0xFF, 0xE0, 0x07, 0x1F, 0x00, 0,    0},
       3,
       1,
       {{248, 248, 248, 0}, {0, 248, 0, 0}, {248, 0, 0, 0}},
       {}},
      {"16 bits without masks: 5-5-5",
       fields(2, 1, 16, 54),
       {0xFF, 0x7F, 0x00, 0x7C},
       2,
       1,
       {{248, 248, 248, 0}, {0, 0, 248, 0}},
       {}},
      {"16 bits: masks keep their low halves, wide fields their top five bits",
       fields(2, 1, 16, 66 + 6, 3),
       {0xFF, 0xFF, 0x34, 0x12, 0x00, 0x00, 0xFF, 0xFF, 0x0F, 0x00, 0,
        0,    1,    2,    3,    4,    5,    6,    0xFF, 0xFF, 0x07, 0x00},
       2,
       1,
       {{120, 0, 248, 0}, {56, 0, 0, 0}},
       {}},
      {"24 bits, pixel rows beyond the end of the file",
       fields(1, 1, 24, 5000),
       {1, 2, 3, 0},
       1,
       1,
       {kWhite},
       {}},
  };
  // Each file decodes; its resolution, BmpFields' 3780, replaces Prepare's 2834.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RasterImage image;
    Prepare(image);
    ASSERT_TRUE(DecodeBytes(BmpBytes(c.fields, c.rest), image));
    ASSERT_EQ(image.Width(), c.width);
    ASSERT_EQ(image.Height(), c.height);
    EXPECT_EQ(image.BitDepth(), c.fields.biBitCount);
    EXPECT_EQ(image.HorizontalPixelsPerMetre(), 3780);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        EXPECT_EQ(Bgra(image.ReadPixel(x, y)), Bgra(c.pixels[y * c.width + x])) << x << "," << y;
      }
    }
    for (const auto& [index, color] : c.entries) {
      EXPECT_EQ(Bgra(image.PaletteEntry(index)), Bgra(color)) << "entry " << index;
    }
  }
}

// What a load of the first `cut` bytes of a file must give, from the load
// of the whole file: headers cut refuse; table entries, rows (and at 16
// bits, words) that are not whole keep their standard colour or stay white,
// except that at 16 bits every pixel after the last whole word repeats it.
void ExpectCutLoad(const RasterImage& full, const Bytes& file, std::size_t cut,
                   const RasterImage& loaded, bool result) {
  // Any cut inside the 54 header bytes refuses with a reset that keeps the old resolution.
  if (cut < 54) {
    EXPECT_FALSE(result);
    ExpectReset(loaded, 2834, 11811);
    return;
  }
  ASSERT_TRUE(result);
  const int depth = full.BitDepth();
  ASSERT_EQ(loaded.BitDepth(), depth);
  ASSERT_EQ(loaded.Width(), full.Width());
  ASSERT_EQ(loaded.Height(), full.Height());
  if (depth <= 8) {
    RasterImage standard;
    standard.ChangeBitDepth(depth);
    for (int i = 0; i < full.ColorCount(); ++i) {
      // Entry i is whole once its 4 bytes end inside the cut: with cut 60 at 4 bits entry 0 (bytes
      // 54-57) arrives, while entry 1 needs 62 and keeps the standard colour.
      const bool whole = 54 + 4 * (i + 1) <= static_cast<int>(cut);
      ASSERT_EQ(Bgra(loaded.PaletteEntry(i)),
                Bgra(whole ? full.PaletteEntry(i) : standard.PaletteEntry(i)))
          << "entry " << i;
    }
  }
  // bfOffBits read from its two low bytes, which hold the whole value for these small files.
  const std::size_t offset = file[10] | (file[11] << 8);
  const std::size_t rowBytes = RowBytes(full.Width(), depth);
  bool haveWord = false;
  ColorQuad lastWord = kWhite;
  for (int row = 0; row < full.Height(); ++row) {
    // Stored row 0 is the bottom row: y = height - 1.
    const int y = full.Height() - 1 - row;
    for (int x = 0; x < full.Width(); ++x) {
      ColorQuad expected = kWhite;
      if (depth == 16) {
        // At 16 bits a pixel needs only its own 2-byte word. With width 5, rowBytes = (80 + 31) /
        // 32 * 4 = 12, so pixel 2 of stored row 1 needs offset + 12 + 6 bytes. Other depths need
        // the whole stored row.
        if (offset + row * rowBytes + 2 * x + 2 <= cut) {
          haveWord = true;
          lastWord = full.ReadPixel(x, y);
        }
        if (haveWord) expected = lastWord;
      } else if (offset + (row + 1) * rowBytes <= cut) {
        expected = full.ReadPixel(x, y);
      }
      ASSERT_EQ(Bgra(loaded.ReadPixel(x, y)), Bgra(expected)) << x << "," << y;
    }
  }
}

TEST(LoadBmpTest, FilesCutAtEveryByte) {
  for (int depth : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(depth);
    RasterImage saved;
    Bytes file;
    ASSERT_NO_FATAL_FAILURE(EncodeTestImage(saved, file, depth, 5, 3, 40 + depth));
    RasterImage full;
    ASSERT_TRUE(DecodeBytes(file, full));
    // full, the load of the uncut file, is the reference for every cut from 0 to the whole length.
    for (std::size_t cut = 0; cut <= file.size(); ++cut) {
      SCOPED_TRACE(cut);
      RasterImage loaded;
      Prepare(loaded);
      const bool result = DecodeBytes(Bytes(file.begin(), file.begin() + cut), loaded);
      ExpectCutLoad(full, file, cut, loaded, result);
      // Stops at the first fatal mismatch rather than repeating it for every later cut.
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(DecodeRowTest, RowsIntoPixels) {
  RasterImage image;
  ASSERT_TRUE(image.ChangeBitDepth(4));
  ASSERT_TRUE(image.SetDimensions(3, 2));
  image.SetPaletteEntry(2, ColorQuad{20, 21, 22, 23});
  image.PutPixel(0, 1, ColorQuad{0, 0, 0, 77});
  // row is 13 bytes. At 24 bits pixel 2 is bytes 6-8, (7, 6, 5), and alpha is left as it was: 77
  // stays at pixel 0, white's 0 at pixel 2.
  const Bytes row = {0x2F, 0x0A, 0x35, 0xF2, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  const int size = static_cast<int>(row.size());

  ASSERT_TRUE(image.DecodeRow24(row.data(), size, 1));
  EXPECT_EQ(Bgra(image.ReadPixel(0, 1)), (std::array<int, 4>{0x2F, 0x0A, 0x35, 77}));
  EXPECT_EQ(Bgra(image.ReadPixel(2, 1)), (std::array<int, 4>{7, 6, 5, 0}));
  ASSERT_TRUE(image.DecodeRow32(row.data(), size, 0));
  // At 32 bits pixel 1 is bytes 4-7, taken with its fourth byte as alpha.
  EXPECT_EQ(Bgra(image.ReadPixel(1, 0)), (std::array<int, 4>{9, 8, 7, 6}));
  ASSERT_TRUE(image.DecodeRow4(row.data(), 2, 0));  // nibbles 2, F, 0
  EXPECT_EQ(Bgra(image.ReadPixel(0, 0)), (std::array<int, 4>{20, 21, 22, 23}));
  EXPECT_EQ(Bgra(image.ReadPixel(1, 0)), Bgra(kWhite));
  // Nibbles 2, F and 0 give the set entry 2, the standard entry 15 (white) and entry 0 (black).
  EXPECT_EQ(Bgra(image.ReadPixel(2, 0)), Bgra(Rgb(0, 0, 0)));
  ASSERT_TRUE(image.DecodeRow8(row.data() + 3, 3, 0));  // 0xF2 lies beyond the table
  EXPECT_EQ(Bgra(image.ReadPixel(0, 0)), Bgra(kWhite));
  EXPECT_EQ(Bgra(image.ReadPixel(1, 0)), Bgra(image.PaletteEntry(9)));
  ASSERT_TRUE(image.DecodeRow1(row.data() + 2, 1, 1));  // bits 0, 0, 1 of 0x35
  // 0x35 is 00110101, read from the top bit: entries 0, 0, 1.
  EXPECT_EQ(Bgra(image.ReadPixel(0, 1)), Bgra(Rgb(0, 0, 0)));
  EXPECT_EQ(Bgra(image.ReadPixel(2, 1)), Bgra(image.PaletteEntry(1)));
}

TEST(DecodeRowTest, ShortRowsAndRowsOutsideAreRefused) {
  RasterImage image;
  ASSERT_TRUE(image.ChangeBitDepth(8));
  ASSERT_TRUE(image.SetDimensions(9, 2));
  const Bytes row(64, 0);
  struct Case {
    const char* what;
    bool (RasterImage::*decode)(const std::uint8_t*, int, int);
    // 9 pixels need 36 bytes at 32 bits, 27 at 24, 9 at 8, five (nine nibbles) at 4 and two (nine
    // bits) at 1.
    int shortSize;  // one byte too few for 9 pixels
  };
  for (const Case& c :
       {Case{"32", &RasterImage::DecodeRow32, 35}, Case{"24", &RasterImage::DecodeRow24, 26},
        Case{"8", &RasterImage::DecodeRow8, 8}, Case{"4", &RasterImage::DecodeRow4, 4},
        Case{"1", &RasterImage::DecodeRow1, 1}}) {
    SCOPED_TRACE(c.what);
    // A short size, a negative size, row 2 of a two-row image, row -1 and null data are all
    // refused, and row 0 must stay white after them.
    EXPECT_FALSE((image.*c.decode)(row.data(), c.shortSize, 0));
    EXPECT_FALSE((image.*c.decode)(row.data(), -1, 0));
    EXPECT_FALSE((image.*c.decode)(row.data(), 64, 2));
    EXPECT_FALSE((image.*c.decode)(row.data(), 64, -1));
    EXPECT_FALSE((image.*c.decode)(nullptr, 64, 0));
    for (int x = 0; x < 9; ++x) ASSERT_EQ(Bgra(image.ReadPixel(x, 0)), Bgra(kWhite));
    // One more byte is enough, which shows shortSize is exactly the limit.
    EXPECT_TRUE((image.*c.decode)(row.data(), c.shortSize + 1, 1));
  }
}

// Every variant of the 24-bit decoder this processor runs must give the
// pixels of DecodeRow24 into a white image (alpha 0), for whole images and
// blocks of rows that do not start at the bottom, at widths and heights on
// both sides of the 8 x 8 blocks the wide variants work in. The rows
// decoded may hold anything before; the rows outside the block must stay
// as they were.
TEST(DecodeRowTest, EveryTrueColorVariantEqualsRowByRowDecoding) {
  struct Case {
    int width, height, yFirst, rows;
  };
  // Each case is width, height, the top row of the block yFirst and its row count. The block
  // covers yFirst down to yFirst - rows + 1, so {48, 64, 40, 13} decodes rows 40 to 28 and leaves
  // the rows above and below.
  const Case cases[] = {
      {1, 1, 0, 1},     {7, 9, 8, 9},     {8, 8, 7, 8},     {15, 7, 6, 7},       {16, 16, 15, 16},
      {17, 17, 16, 17}, {33, 25, 24, 25}, {48, 64, 40, 13}, {65, 130, 129, 130}, {803, 37, 20, 21},
  };
  const TrueColorKernels* variants[4];
  // Fills up to four variants that this processor can run; at least one always must.
  const int count = RunnableTrueColorKernels(variants, 4);
  ASSERT_GE(count, 1);
  std::mt19937 random(11);
  for (const Case& c : cases) {
    const std::size_t pixelBytes = 3 * static_cast<std::size_t>(c.width);
    // Five bytes of random filler after each row's pixels, which the decoders must skip.
    const std::size_t rowBytes = pixelBytes + 5;  // a gap the decoders must not read as pixels
    Bytes rows(rowBytes * c.rows);
    for (std::uint8_t& byte : rows) byte = static_cast<std::uint8_t>(random());
    const std::uint32_t seed = random();
    RasterImage expected;
    ASSERT_TRUE(expected.SetDimensions(c.width, c.height));
    // The reference starts from random pixels, and only its block rows are whitened and decoded
    // with DecodeRow24; rows outside keep the random fill.
    FillRandomPixels(expected, seed);
    for (int r = 0; r < c.rows; ++r) {
      const int y = c.yFirst - r;
      for (int x = 0; x < c.width; ++x) expected.PutPixel(x, y, kWhite);
      ASSERT_TRUE(
          expected.DecodeRow24(rows.data() + r * rowBytes, static_cast<int>(pixelBytes), y));
    }
    for (int v = 0; v < count; ++v) {
      SCOPED_TRACE(std::string(variants[v]->name) + " " + std::to_string(c.width) + "x" +
                   std::to_string(c.height) + " rows " + std::to_string(c.yFirst) + "-" +
                   std::to_string(c.rows));
      RasterImage decoded;
      ASSERT_TRUE(decoded.SetDimensions(c.width, c.height));
      // Same seed as the reference, so the rows outside the block match only if the variant leaves
      // them alone.
      FillRandomPixels(decoded, seed);
      variants[v]->decodeRows24(decoded, rows.data(), c.yFirst, c.rows, rowBytes);
      EXPECT_EQ(testing::FirstPixelDifference(decoded, expected), "");
    }
  }
}

// LoadBmp of a file that holds bytes must leave image as DecodeBmp of the
// bytes leaves a second image: the same result, depth, size, resolution,
// table and pixels.
void ExpectLoadsAsDecoded(const std::string& path, const Bytes& bytes) {
  RasterImage loaded, decoded;
  Prepare(loaded);
  Prepare(decoded);
  // The results are compared rather than asserted true, so refusals must also agree and leave the
  // same state.
  EXPECT_EQ(loaded.LoadBmp(path.c_str()), DecodeBytes(bytes, decoded));
  EXPECT_EQ(loaded.BitDepth(), decoded.BitDepth());
  EXPECT_EQ(loaded.HorizontalPixelsPerMetre(), decoded.HorizontalPixelsPerMetre());
  EXPECT_EQ(loaded.VerticalPixelsPerMetre(), decoded.VerticalPixelsPerMetre());
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(Bgra(loaded.PaletteEntry(i)), Bgra(decoded.PaletteEntry(i))) << "entry " << i;
  }
  EXPECT_EQ(testing::FirstPixelDifference(loaded, decoded), "");
}

// The file reading around the decoder: files cut anywhere, with gaps
// before their rows that reach beyond their end or point into the headers,
// with data after the rows, and a large one.
TEST(LoadBmpFileTest, FilesLoadAsTheirBytesDecode) {
  ScratchDir dir;
  const std::string path = dir.Path("in.bmp");
  std::vector<std::pair<std::string, Bytes>> files;
  for (int depth : {4, 16, 24}) {
    RasterImage image;
    Bytes file;
    ASSERT_NO_FATAL_FAILURE(EncodeTestImage(image, file, depth, 7, 3, 90 + depth));
    // Prefixes every 5 bytes, from the empty file to the whole.
    for (std::size_t cut = 0; cut <= file.size(); cut += 5) {
      files.emplace_back(std::to_string(depth) + " bits cut at " + std::to_string(cut),
                         Bytes(file.begin(), file.begin() + cut));
    }
    Bytes longer = file;
    // 5000 extra bytes after the last row, which must not change the result.
    longer.resize(file.size() + 5000, 0x77);
    files.emplace_back(std::to_string(depth) + " bits with data after the rows", longer);
  }
  // A 3 x 2 file with a chosen bfOffBits and a recognizable rest (byte i is i * 7 + 1).
  auto withOffset = [](std::uint32_t offBits, int depth, std::size_t rest) {
    BmpFields f;
    f.biWidth = 3;
    f.biHeight = 2;
    f.biBitCount = static_cast<std::uint16_t>(depth);
    f.bfOffBits = offBits;
    f.biCompression = depth == 16 ? 3 : 0;
    Bytes restBytes(rest);
    for (std::size_t i = 0; i < rest; ++i) restBytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return BmpBytes(f, restBytes);
  };
  // Offsets far beyond the file; 0xFFFFFFFF also makes 54 + offset wrap in 32 bits.
  files.emplace_back("rows 2^31 - 1 bytes on", withOffset(0x7FFFFFFF, 24, 100));
  files.emplace_back("rows 2^32 - 1 bytes on: before the headers' end",
                     withOffset(0xFFFFFFFF, 24, 100));
  // At 8 bits the table takes 1024 bytes, so rows starting 102 bytes in overlap it.
  files.emplace_back("8 bits, rows inside the table", withOffset(54 + 102, 8, 1100));
  // Offset 60 lies inside the 12 mask bytes, 54 to 65.
  files.emplace_back("16 bits, rows inside the masks", withOffset(60, 16, 40));
  files.emplace_back("32 bits, rows after a gap", withOffset(54 + 300, 32, 400));
  // Two rows of three pixels at 24 bits are 9 bytes padded to 12; the rest holds the 5000-byte
  // gap, both rows and 7 bytes more.
  files.emplace_back("24 bits, rows after a gap longer than any table",
                     withOffset(54 + 5000, 24, 5000 + 2 * 12 + 7));
  {
    RasterImage large;
    Bytes file;
    // 2500 x 2500 at 3 bytes a pixel: rows of 7500 bytes, 18.75 million in all.
    ASSERT_NO_FATAL_FAILURE(EncodeTestImage(large, file, 24, 2500, 2500, 7));
    files.emplace_back("18 MB at 24 bits", file);
  }
  // Rows a multiple of 4096 bytes apart take another way through the
  // reader; 300 rows are three blocks, cut in the middle of a row of the last.
  for (const auto& [depth, width] : {std::pair{24, 1365}, std::pair{16, 2048}}) {
    RasterImage image;
    Bytes file;
    ASSERT_NO_FATAL_FAILURE(EncodeTestImage(image, file, depth, width, 300, 5 + depth));
    files.emplace_back(std::to_string(depth) + " bits, rows 4096 bytes apart", file);
    files.emplace_back(std::to_string(depth) + " bits, rows 4096 bytes apart, cut",
                       Bytes(file.begin(), file.end() - 40 * 4096 - 1001));
  }
  for (const auto& [what, bytes] : files) {
    SCOPED_TRACE(what);
    WriteFile(path, bytes);
    ExpectLoadsAsDecoded(path, bytes);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// A pipe delivers its data in pieces, cannot be measured in advance and
// cannot seek: the rows arrive over many reads (also those gathered into
// rows apart), and a gap before them is read and dropped (here 3 MB, more
// than a block of rows).
TEST(LoadBmpFileTest, APipeLoadsAsItsBytesDecode) {
  ScratchDir dir;
  const std::string path = dir.Path("pipe.bmp");
  // A FIFO at the path: LoadBmp opens it like a file but reads whatever the writer thread sends.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
  // A reader that stops early must fail the test, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  RasterImage image;
  Bytes file;
  ASSERT_NO_FATAL_FAILURE(EncodeTestImage(image, file, 24, 2500, 2500, 11));
  // 3 MiB of filler between the headers and the rows.
  constexpr std::size_t kGap = 3 << 20;
  Bytes gapped(file.begin(), file.begin() + 54);
  gapped.resize(54 + kGap, 0x3C);
  // Only the first 1000 rows follow the gap, so the file ends early; bfOffBits is then patched,
  // little-endian, to point past the gap.
  gapped.insert(gapped.end(), file.begin() + 54, file.begin() + 54 + 1000 * 7500);
  const std::uint32_t offBits = 54 + kGap;
  for (int i = 0; i < 4; ++i) gapped[10 + i] = static_cast<std::uint8_t>(offBits >> (8 * i));
  // Rows of 4096 bytes are gathered into their block, in pieces here.
  RasterImage aliasedImage;
  Bytes aliased;
  ASSERT_NO_FATAL_FAILURE(EncodeTestImage(aliasedImage, aliased, 24, 1365, 1000, 12));
  // Each case is a source and how much of it is sent: 30 bytes cuts inside the headers, 54 + 5000
  // cuts inside the gap.
  const std::pair<const Bytes*, std::size_t> cases[] = {
      {&file, 30},
      {&file, file.size() - 333},
      {&file, file.size()},
      {&gapped, 54 + 5000},
      {&gapped, gapped.size()},
      {&aliased, aliased.size() - 5000},
      {&aliased, aliased.size()},
  };
  for (const auto& [whole, length] : cases) {
    SCOPED_TRACE(std::string(whole == &file     ? "file"
                             : whole == &gapped ? "with a gap"
                                                : "4096-byte rows") +
                 ", " + std::to_string(length));
    const Bytes bytes(whole->begin(), whole->begin() + length);
    // Opening a FIFO for writing waits until the loader opens it for reading. The data then goes
    // in 40000-byte pieces, each flushed, so the loader sees it arrive over many reads.
    std::thread writer([&path, &bytes] {
      std::FILE* pipe = std::fopen(path.c_str(), "wb");
      if (pipe == nullptr) return;
      for (std::size_t at = 0; at < bytes.size(); at += 40000) {
        std::fwrite(bytes.data() + at, 1, std::min<std::size_t>(40000, bytes.size() - at), pipe);
        std::fflush(pipe);
      }
      std::fclose(pipe);
    });
    RasterImage loaded, decoded;
    const bool result = loaded.LoadBmp(path.c_str());
    // Joined only after LoadBmp returns, because the writer cannot finish until its data has been
    // read or the reader has closed.
    writer.join();
    EXPECT_EQ(result, DecodeBytes(bytes, decoded));
    EXPECT_EQ(loaded.BitDepth(), decoded.BitDepth());
    EXPECT_EQ(testing::FirstPixelDifference(loaded, decoded), "");
  }
}

// Compares a decoding of file with stb_image's: the same colours, except
// that 16-bit channels here keep five bits (stb widens them to eight).
// Alpha is compared at 32 bits.
void ExpectSameAsStb(const Bytes& file, int depth) {
  RasterImage image;
  ASSERT_TRUE(DecodeBytes(file, image));
  ASSERT_EQ(image.BitDepth(), depth);
  const int channels = depth == 32 ? 4 : 3;
  const testing::DecodedImage decoded = testing::DecodeWithStb(file, channels);
  ASSERT_EQ(decoded.width, image.Width());
  ASSERT_EQ(decoded.height, image.Height());
  // At 16 bits only the top five bits of each stb channel are compared.
  const int mask = depth == 16 ? 0xF8 : 0xFF;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      const ColorQuad p = image.ReadPixel(x, y);
      const std::uint8_t* d = decoded.At(x, y);
      // stb gives red, green, blue; they are reversed to match ColorQuad's blue-first order.
      std::array<int, 4> stb = {d[2] & mask, d[1] & mask, d[0] & mask, channels == 4 ? d[3] : 0};
      std::array<int, 4> ours = Bgra(p);
      // Without an alpha channel from stb, our alpha is set aside.
      if (channels == 3) ours[3] = 0;
      ASSERT_EQ(ours, stb) << x << "," << y;
    }
  }
}

TEST(LoadBmpCrossCheckTest, StbDecodesOurFilesAtEveryDepthAsWeDo) {
  for (int depth : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(depth);
    RasterImage saved;
    Bytes file;
    ASSERT_NO_FATAL_FAILURE(EncodeTestImage(saved, file, depth, 37, 19, 70 + depth));
    ExpectSameAsStb(file, depth);
  }
}

TEST(LoadBmpCrossCheckTest, FilesOfOtherEncodersLoadToTheirPixels) {
  struct Fixture {
    const char* name;
    int depth, width, height;
    ColorQuad topLeft;
  };
  // Files written by other encoders, each with its expected size and top-left pixel; the 8-bit one
  // carries a table shorter than 256 entries.
  for (const Fixture& f : {Fixture{"pillow-1bit-13x7.bmp", 1, 13, 7, {255, 255, 255, 255}},
                           Fixture{"magick-4bit-9x5.bmp", 4, 9, 5, Rgb(255, 0, 0)},
                           Fixture{"pillow-8bit-11x5-short-table.bmp", 8, 11, 5, Rgb(200, 30, 40)},
                           Fixture{"magick-16bit-555-7x5.bmp", 16, 7, 5, Rgb(0, 0, 0)},
                           Fixture{"magick-16bit-565-7x5.bmp", 16, 7, 5, Rgb(0, 0, 0)},
                           Fixture{"pillow-24bit-7x5.bmp", 24, 7, 5, Rgb(0, 0, 0)},
                           Fixture{"pillow-32bit-5x4.bmp", 32, 5, 4, Rgb(0, 0, 0)}}) {
    SCOPED_TRACE(f.name);
    const std::string path = std::string(KORVEL_TEST_DATA_DIR) + "/" + f.name;
    ExpectSameAsStb(testing::ReadWholeFile(path), f.depth);
    RasterImage image;
    ASSERT_TRUE(image.LoadBmp(path.c_str()));
    EXPECT_EQ(image.Width(), f.width);
    EXPECT_EQ(image.Height(), f.height);
    EXPECT_EQ(Bgra(image.ReadPixel(0, 0)), Bgra(f.topLeft));
  }
}

TEST(LoadBmpCrossCheckTest, StbImageWriteFiles) {
  testing::DecodedImage source;
  source.width = 29;
  source.height = 11;
  source.channels = 3;
  std::mt19937 random(5);
  // 29 pixels x 3 bytes is 87, so stb's rows need one padding byte.
  for (int i = 0; i < 29 * 11 * 3; ++i)
    source.pixels.push_back(static_cast<std::uint8_t>(random()));
  const Bytes file24 = testing::EncodeWithStb(source);
  ASSERT_FALSE(file24.empty());
  RasterImage image;
  ASSERT_TRUE(DecodeBytes(file24, image));
  ASSERT_EQ(image.BitDepth(), 24);
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 29; ++x) {
      const std::uint8_t* s = source.At(x, y);
      // The source pixel in red-green-blue order, reversed, with alpha 0.
      ASSERT_EQ(Bgra(image.ReadPixel(x, y)), (std::array<int, 4>{s[2], s[1], s[0], 0}))
          << x << "," << y;
    }
  }

  // With four channels stb_image_write adds bit fields to a 32-bit file,
  // which this reader refuses like any 32-bit file with bit fields.
  source.channels = 4;
  // The 957 random bytes are reread as four-channel pixels, with 0x80 filling the rest up to 1276.
  source.pixels.resize(29 * 11 * 4, 0x80);
  const Bytes file32 = testing::EncodeWithStb(source);
  ASSERT_FALSE(file32.empty());
  RasterImage refused;
  EXPECT_FALSE(DecodeBytes(file32, refused));
  // The refusal comes after the headers, so the file's resolution is taken, and stb's file stores
  // 0 in both fields.
  ExpectReset(refused, 0, 0);  // its resolution fields are 0
}

}  // namespace
}  // namespace korvel
