// SPDX-License-Identifier: MIT

#include "korvelgraphline/raster_image.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "support/failing_allocation.h"
#include "support/image_fixtures.h"

namespace korvel {
namespace {

using testing::SamePixel;

// Field order is blue, green, red, alpha, as the later reads of .blue show. SetDimensions writes
// this colour into every pixel, and PaletteEntry returns it when there is no table.
constexpr ColorQuad kWhite = {255, 255, 255, 0};

TEST(RasterImageTest, NewImageIs24BitOnePixelWithoutTable) {
  RasterImage image;
  EXPECT_EQ(image.BitDepth(), 24);
  EXPECT_EQ(image.Width(), 1);
  EXPECT_EQ(image.Height(), 1);
  // 2^24, one colour for each 24-bit value.
  EXPECT_EQ(image.ColorCount(), 16777216);
  EXPECT_TRUE(SamePixel(image.PaletteEntry(0), kWhite));
  // Refused because a 24-bit image has no table to write into.
  EXPECT_FALSE(image.SetPaletteEntry(0, ColorQuad{1, 2, 3, 4}));
  EXPECT_EQ(image.HorizontalPixelsPerMetre(), 0);
  EXPECT_EQ(image.VerticalPixelsPerMetre(), 0);
}

TEST(RasterImageTest, SetDimensionsWhitensEveryPixel) {
  RasterImage image;
  // Marks (0,0) before the resize, so the loop below shows that old pixels were overwritten as
  // well as new ones whitened.
  image.PutPixel(0, 0, ColorQuad{1, 2, 3, 4});
  ASSERT_TRUE(image.SetDimensions(800, 600));
  EXPECT_EQ(image.Width(), 800);
  EXPECT_EQ(image.Height(), 600);
  for (int x = 0; x < 800; ++x) {
    for (int y = 0; y < 600; ++y) {
      ASSERT_TRUE(SamePixel(image.ReadPixel(x, y), kWhite)) << x << "," << y;
    }
  }
}

TEST(RasterImageTest, SetDimensionsRefusesSizesBelowOneAndKeepsTheImage) {
  RasterImage image;
  ASSERT_TRUE(image.SetDimensions(4, 3));
  const ColorQuad mark = {9, 8, 7, 6};
  image.PutPixel(2, 1, mark);
  // Every pair has at least one side below 1. After each refusal the 4x3 size and the mark at
  // (2,1) must be intact.
  for (auto [width, height] : {std::pair{0, 600}, {800, -1}, {-5, 0}, {INT_MIN, 1}}) {
    EXPECT_FALSE(image.SetDimensions(width, height)) << width << "x" << height;
    EXPECT_EQ(image.Width(), 4);
    EXPECT_EQ(image.Height(), 3);
    EXPECT_TRUE(SamePixel(image.ReadPixel(2, 1), mark));
  }
}

TEST(RasterImageTest, SetDimensionsThatCannotBeAllocatedKeepsTheImage) {
  RasterImage image;
  ASSERT_TRUE(image.SetDimensions(3, 2));
  image.PutPixel(1, 1, ColorQuad{1, 1, 1, 1});
  // 2^31 x 2^31 pixels can never be had.
  EXPECT_FALSE(image.SetDimensions(INT_MAX, INT_MAX));
  // A size that cannot be allocated leaves the size and the pixels as they were.
  EXPECT_EQ(image.Width(), 3);
  EXPECT_EQ(image.Height(), 2);
  EXPECT_TRUE(SamePixel(image.ReadPixel(1, 1), ColorQuad{1, 1, 1, 1}));
}

TEST(RasterImageTest, SetDimensionsWithoutMemoryKeepsTheImage) {
  RasterImage image;
  ASSERT_TRUE(image.SetDimensions(3, 2));
  image.PutPixel(1, 1, ColorQuad{1, 1, 1, 1});
  {
    // 400 x 300 pixels are 480,000 bytes: a size any machine has, refused
    // here for the test.
    testing::FailLargeAllocations noPixels(1 << 16);
    EXPECT_FALSE(image.SetDimensions(400, 300));
  }
  EXPECT_EQ(image.Width(), 3);
  EXPECT_EQ(image.Height(), 2);
  EXPECT_TRUE(SamePixel(image.ReadPixel(1, 1), ColorQuad{1, 1, 1, 1}));
  EXPECT_TRUE(image.SetDimensions(400, 300));
}

TEST(RasterImageTest, ReadsClampAndPutPixelRefusesOutside) {
  RasterImage image;
  ASSERT_TRUE(image.SetDimensions(10, 10));
  const ColorQuad c = {10, 20, 30, 40};
  EXPECT_TRUE(image.PutPixel(3, 4, c));
  EXPECT_TRUE(SamePixel(image.ReadPixel(3, 4), c));
  image.PutPixel(9, 0, ColorQuad{1, 0, 0, 0});
  image.PutPixel(0, 9, ColorQuad{2, 0, 0, 0});
  // Reads clamp each coordinate into 0..9, so (12,-1) reads (9,0) and (-7,25) reads (0,9). That is
  // why those two edge pixels got distinct blue values. PixelAt clamps the same way.
  EXPECT_EQ(image.ReadPixel(12, -1).blue, 1);
  EXPECT_EQ(image.ReadPixel(-7, 25).blue, 2);
  EXPECT_EQ(image.PixelAt(INT_MAX, INT_MIN).blue, 1);

  // Each pair has at least one coordinate outside 0..9, even at INT_MIN and INT_MAX. PutPixel
  // returns false and writes nothing.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {10, 0}, {0, 10}, {INT_MIN, INT_MAX}}) {
    EXPECT_FALSE(image.PutPixel(x, y, ColorQuad{0, 0, 0, 0})) << x << "," << y;
  }
  EXPECT_EQ(image.ReadPixel(9, 0).blue, 1);  // the edges were not written
  EXPECT_EQ(image.ReadPixel(0, 9).blue, 2);
}

TEST(RasterImageTest, PixelAtGivesAWritableReference) {
  RasterImage image;
  ASSERT_TRUE(image.SetDimensions(5, 5));
  image.PixelAt(2, 3).red = 7;
  EXPECT_EQ(image.ReadPixel(2, 3).red, 7);
}

TEST(RasterImageTest, PixelDataIsTheColumnMajorStore) {
  RasterImage image;
  ASSERT_TRUE(image.SetDimensions(3, 2));
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 2; ++y) {
      image.PutPixel(x, y,
                     ColorQuad{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 0});
    }
  }
  const ColorQuad* store = image.PixelData();
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 2; ++y) {
      // The store is column-major: pixel (x,y) sits at x * height + y, so in this 3x2 image (2,1)
      // is index 5, the last.
      EXPECT_TRUE(SamePixel(store[x * 2 + y], image.ReadPixel(x, y))) << x << "," << y;
    }
  }
  // Writes through the pointer land in the same pixels that ReadPixel sees.
  image.PixelData()[2 * 2 + 1] = ColorQuad{1, 2, 3, 4};
  EXPECT_TRUE(SamePixel(image.ReadPixel(2, 1), ColorQuad{1, 2, 3, 4}));
}

TEST(RasterImageTest, PixelDataStaysPutUntilTheSizeIsSet) {
  RasterImage image;
  ASSERT_TRUE(image.SetDimensions(4, 4));
  const ColorQuad* store = image.PixelData();
  ASSERT_TRUE(image.ChangeBitDepth(8));
  ASSERT_TRUE(image.FillStandardPalette());
  image.SetResolutionDpi(300, 300);
  image.PutPixel(1, 1, ColorQuad{5, 5, 5, 5});
  // Changing depth, filling the table, setting resolution and writing a pixel keep the same store
  // address; only SetDimensions may move it.
  EXPECT_EQ(image.PixelData(), store);
  ASSERT_TRUE(image.SetDimensions(2, 2));
  // Index 3 is (1,1) in the 2x2 column-major store, which held {5,5,5,5} before. White shows that
  // the resize rewrote it.
  EXPECT_TRUE(SamePixel(image.PixelData()[3], kWhite));
}

TEST(RasterImageTest, ResolutionConversions) {
  struct Case {
    int dpi;
    int pixelsPerMetre;
    int dpiBack;
  };
  // The values match dividing by 0.0254 metres per inch and dropping the fraction toward zero. For
  // example 96 gives 3779.5, so 3779, and back 3779 x 0.0254 = 95.99, so 95. A round trip can lose
  // one dpi, and 1 dpi ends at 0.
  for (const Case& c : {Case{96, 3779, 95}, Case{72, 2834, 71}, Case{300, 11811, 299},
                        Case{1, 39, 0}, Case{-96, -3779, -95}}) {
    RasterImage image;
    image.SetResolutionDpi(c.dpi, c.dpi);
    EXPECT_EQ(image.HorizontalPixelsPerMetre(), c.pixelsPerMetre) << c.dpi;
    EXPECT_EQ(image.VerticalPixelsPerMetre(), c.pixelsPerMetre) << c.dpi;
    EXPECT_EQ(image.HorizontalDpi(), c.dpiBack) << c.dpi;
  }
}

TEST(RasterImageTest, DpiQueryTurnsAnUnsetFieldInto3780) {
  RasterImage image;
  // A dpi query on a field that is 0 writes 3780 into it and reports 96 (3780 x 0.0254 = 96.01).
  // The vertical field stays 0 until its own query.
  EXPECT_EQ(image.HorizontalDpi(), 96);
  EXPECT_EQ(image.HorizontalPixelsPerMetre(), 3780);
  EXPECT_EQ(image.VerticalPixelsPerMetre(), 0);
  EXPECT_EQ(image.VerticalDpi(), 96);
  EXPECT_EQ(image.VerticalPixelsPerMetre(), 3780);

  image.SetResolutionDpi(0, 0);
  EXPECT_EQ(image.HorizontalPixelsPerMetre(), 0);
  // After SetResolutionDpi(0, 0) the field is 0 again, and the next query again reports 96.
  EXPECT_EQ(image.VerticalDpi(), 96);
}

TEST(RasterImageTest, SetResolutionDpiSaturatesInsteadOfOverflowing) {
  RasterImage image;
  // Converted, INT_MAX and INT_MIN dpi would pass the int limits, so the fields are held at those
  // limits.
  image.SetResolutionDpi(INT_MAX, INT_MIN);
  EXPECT_EQ(image.HorizontalPixelsPerMetre(), INT_MAX);
  EXPECT_EQ(image.VerticalPixelsPerMetre(), INT_MIN);
  image.SetResolutionDpi(54545454, -54545454);  // just inside the int range
  // 54,545,454 / 0.0254 is about 2,147,458,818.8, under INT_MAX (2,147,483,647), so only the
  // fraction is dropped.
  EXPECT_EQ(image.HorizontalPixelsPerMetre(), 2147458818);
  EXPECT_EQ(image.VerticalPixelsPerMetre(), -2147458818);
}

TEST(IntegerPowerTest, MultipliesAndWrapsIn32Bits) {
  struct Case {
    int base, exponent, expected;
  };
  // Expected values are the product reduced modulo 2^32 and read as a signed int. So 2^31 becomes
  // INT_MIN, 2^32 becomes 0, and 3^21 = 10,460,353,203 less 2 x 2^32 is 1,870,418,611. Any
  // negative exponent gives 1, as exponent 0 does.
  for (const Case& c : {Case{2, 8, 256}, Case{3, 4, 81}, Case{2, -3, 1}, Case{2, 0, 1},
                        Case{2, -1, 1}, Case{2, 24, 16777216}, Case{2, 31, INT_MIN}, Case{2, 32, 0},
                        Case{3, 21, 1870418611}, Case{-2, 3, -8}, Case{7, INT_MAX, -1227133513}}) {
    EXPECT_EQ(IntegerPower(c.base, c.exponent), c.expected) << c.base << "^" << c.exponent;
  }
}

TEST(TypeSizesValidTest, HoldsInThisBuild) { EXPECT_TRUE(TypeSizesValid()); }

}  // namespace
}  // namespace korvel
