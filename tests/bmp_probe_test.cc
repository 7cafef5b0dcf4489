// SPDX-License-Identifier: MIT
//
// The header probes, on bytes and on files: whatever the bytes say,
// defaults where they say nothing, bfType 0 only for a file that cannot be
// opened.
#include "korvelgraphline/bmp_probe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "korvelgraphline/bmp_codec.h"
#include "korvelgraphline/raster_image.h"
#include "support/test_files.h"

namespace korvel {
namespace {

using testing::BmpBytes;
using testing::BmpFields;
using testing::ScratchDir;
using testing::WriteFile;
using Bytes = std::vector<std::uint8_t>;

// Checks an info header against the values a decoder leaves where the bytes say nothing: one
// plane, 3780 pixels per metre both ways and zero elsewhere. biSize, width and height are
// parameters because the cut cases below receive those fields before the cut.
void ExpectInfoDefaults(const BitmapInfoHeader& info, std::uint32_t biSize = 0,
                        std::int32_t width = 0, std::int32_t height = 0) {
  EXPECT_EQ(info.biSize, biSize);
  EXPECT_EQ(info.biWidth, width);
  EXPECT_EQ(info.biHeight, height);
  EXPECT_EQ(info.biPlanes, 1);
  EXPECT_EQ(info.biBitCount, 0);
  EXPECT_EQ(info.biCompression, 0u);
  EXPECT_EQ(info.biSizeImage, 0u);
  EXPECT_EQ(info.biXPelsPerMeter, 3780);
  EXPECT_EQ(info.biYPelsPerMeter, 3780);
  EXPECT_EQ(info.biClrUsed, 0u);
  EXPECT_EQ(info.biClrImportant, 0u);
}

// Adapt a byte vector to the pointer-and-length decoders; an empty vector passes its data pointer
// with length 0.
BitmapFileHeader FileHeaderOf(const Bytes& bytes) {
  return DecodeFileHeader(bytes.data(), bytes.size());
}
BitmapInfoHeader InfoHeaderOf(const Bytes& bytes) {
  return DecodeInfoHeader(bytes.data(), bytes.size());
}

// A path that cannot be opened gives an all-zero file header, bfType included, unlike bytes that
// are too short, which keep the default 0x4D42 (next test). The info header still keeps its
// defaults, and the depth probe reports 0.
TEST(ProbeTest, FilesThatCannotBeOpened) {
  for (const char* path : {static_cast<const char*>(nullptr), "/no/such/file.bmp"}) {
    SCOPED_TRACE(path == nullptr ? "null" : path);
    const BitmapFileHeader file = ReadFileHeader(path);
    EXPECT_EQ(file.bfType, 0);
    EXPECT_EQ(file.bfSize, 0u);
    EXPECT_EQ(file.bfReserved1, 0);
    EXPECT_EQ(file.bfReserved2, 0);
    EXPECT_EQ(file.bfOffBits, 0u);
    ExpectInfoDefaults(ReadInfoHeader(path));
    EXPECT_EQ(ProbeColorDepth(path), 0);
  }
}

TEST(ProbeTest, ShortDataKeepsTheDefaultsOfWhatIsMissing) {
  // One byte cannot fill the two-byte bfType, so 0x42 alone leaves the whole default in place.
  for (const Bytes& empty : {Bytes{}, Bytes{0x42}}) {
    EXPECT_EQ(FileHeaderOf(empty).bfType, 0x4D42);  // nothing read: the default stays
    EXPECT_EQ(FileHeaderOf(empty).bfSize, 0u);
    ExpectInfoDefaults(InfoHeaderOf(empty));
  }
  EXPECT_EQ(DecodeFileHeader(nullptr, 54).bfType, 0x4D42);  // no data, whatever the length
  ExpectInfoDefaults(DecodeInfoHeader(nullptr, 54));

  // Fields are little-endian: 'X' (0x58) is the low byte and 'Y' (0x59) the high one, giving
  // 0x5958. bfSize starts at byte 2 and is not reached.
  const BitmapFileHeader xy = FileHeaderOf(Bytes{'X', 'Y'});
  EXPECT_EQ(xy.bfType, 0x5958);
  EXPECT_EQ(xy.bfSize, 0u);

  BmpFields fields;
  fields.biWidth = 7;
  fields.biHeight = -3;
  fields.biBitCount = 16;
  // The file header takes bytes 0 to 13, so biSize is bytes 14-17, biWidth 18-21, biHeight 22-25,
  // biPlanes 26-27 and biBitCount 28-29. A field is taken only when all of its bytes are there.
  const Bytes whole = BmpBytes(fields);
  // Cut inside biWidth: biSize arrives, biWidth and the rest do not.
  ExpectInfoDefaults(InfoHeaderOf(Bytes(whole.begin(), whole.begin() + 20)), 40);
  // Cut inside biBitCount: one byte of it is not enough.
  ExpectInfoDefaults(InfoHeaderOf(Bytes(whole.begin(), whole.begin() + 29)), 40, 7, -3);
  EXPECT_EQ(InfoHeaderOf(Bytes(whole.begin(), whole.begin() + 30)).biBitCount, 16);
}

// The file probes read a file's first bytes and probe those: every cut of
// a file probes as its bytes do.
TEST(ProbeTest, FilesProbeAsTheirBytes) {
  ScratchDir dir;
  const std::string path = dir.Path("short.bmp");
  BmpFields fields;
  fields.biWidth = 7;
  fields.biHeight = -3;
  fields.biBitCount = 16;
  fields.bfSize = 0x12345678;
  fields.biXPelsPerMeter = 99;
  const Bytes whole = BmpBytes(fields, Bytes(10, 0xEE));
  // Every prefix length from 0 up to the whole file, payload included, so each field is seen
  // missing, cut and whole.
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    const Bytes bytes(whole.begin(), whole.begin() + cut);
    WriteFile(path, bytes);
    const BitmapFileHeader fromFile = ReadFileHeader(path.c_str());
    const BitmapFileHeader fromBytes = FileHeaderOf(bytes);
    EXPECT_EQ(fromFile.bfType, fromBytes.bfType);
    EXPECT_EQ(fromFile.bfSize, fromBytes.bfSize);
    EXPECT_EQ(fromFile.bfOffBits, fromBytes.bfOffBits);
    const BitmapInfoHeader info = ReadInfoHeader(path.c_str());
    const BitmapInfoHeader infoFromBytes = InfoHeaderOf(bytes);
    EXPECT_EQ(info.biSize, infoFromBytes.biSize);
    EXPECT_EQ(info.biWidth, infoFromBytes.biWidth);
    EXPECT_EQ(info.biHeight, infoFromBytes.biHeight);
    EXPECT_EQ(info.biBitCount, infoFromBytes.biBitCount);
    EXPECT_EQ(info.biXPelsPerMeter, infoFromBytes.biXPelsPerMeter);
    EXPECT_EQ(info.biClrImportant, infoFromBytes.biClrImportant);
    // For cuts short of byte 30 the depth probe reports the default 0, as the byte decoder does.
    EXPECT_EQ(ProbeColorDepth(path.c_str()), infoFromBytes.biBitCount);
  }
}

// Writes a 13 x 5 image at each depth with EncodeBmp and checks that the probes read back the
// sizes, depth, compression and resolution that the encoder put in.
TEST(ProbeTest, FieldsOfAFileWrittenHere) {
  for (int depth : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(depth);
    RasterImage image;
    ASSERT_TRUE(image.ChangeBitDepth(depth));
    ASSERT_TRUE(image.SetDimensions(13, 5));
    image.SetResolutionDpi(72, 300);
    Bytes bytes;
    ASSERT_TRUE(EncodeBmp(image, bytes));
    // Expected sizes: 4 bytes per table entry for 2^depth entries (depth 4 gives 4 << 4 = 64),
    // three 4-byte masks at 16 bits, none above 8 bits otherwise. Each row is padded to a multiple
    // of 4 bytes, so at 24 bits 13 pixels take (312 + 31) / 32 * 4 = 40 bytes and five rows take
    // 200.
    const std::uint32_t table = depth <= 8 ? 4u << depth : depth == 16 ? 12 : 0;
    const std::uint32_t rows = ((13u * depth + 31) / 32 * 4) * 5;

    const BitmapFileHeader file = FileHeaderOf(bytes);
    EXPECT_EQ(file.bfType, 0x4D42);
    EXPECT_EQ(file.bfSize, 54 + table + rows);
    EXPECT_EQ(file.bfOffBits, 54 + table);
    const BitmapInfoHeader info = InfoHeaderOf(bytes);
    EXPECT_EQ(info.biSize, 40u);
    EXPECT_EQ(info.biWidth, 13);
    EXPECT_EQ(info.biHeight, 5);
    EXPECT_EQ(info.biBitCount, depth);
    // Only 16 bits is written with compression 3, the bit-field mode that goes with the three
    // masks counted in table.
    EXPECT_EQ(info.biCompression, depth == 16 ? 3u : 0u);
    EXPECT_EQ(info.biSizeImage, rows);
    // SetResolutionDpi(72, 300) above comes out as 2834 pixels per metre horizontally and 11811
    // vertically.
    EXPECT_EQ(info.biXPelsPerMeter, 2834);
    EXPECT_EQ(info.biYPelsPerMeter, 11811);
  }
}

TEST(ProbeTest, AnyFileIsReadAsIfItWereABitmap) {
  ScratchDir dir;
  const std::string path = dir.Path("text.txt");
  const std::string text = "This is not a picture, but its bytes are read all the same.";
  WriteFile(path, text);
  // biBitCount sits at bytes 28 and 29, so the probe reports those two characters of the text read
  // as a little-endian number, just as it would for a bitmap.
  const int expected = static_cast<unsigned char>(text[28]) | static_cast<unsigned char>(text[29])
                                                                  << 8;
  EXPECT_EQ(ProbeColorDepth(path.c_str()), expected);
  EXPECT_EQ(ReadFileHeader(path.c_str()).bfType, 'T' | 'h' << 8);
}

}  // namespace
}  // namespace korvel
