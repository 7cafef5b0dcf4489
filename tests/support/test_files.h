// SPDX-License-Identifier: MIT
//
// Files for the tests: scratch directories, whole files written and read
// back, and BMP files built byte by byte.
#ifndef KORVELGRAPHLINE_TESTS_SUPPORT_TEST_FILES_H_
#define KORVELGRAPHLINE_TESTS_SUPPORT_TEST_FILES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace korvel {
namespace testing {

// A fresh directory for one test, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  // The path of name inside the directory.
  std::string Path(const std::string& name) const;

 private:
  std::string root_;
};

// The names in directory that begin with a dot, sorted: where temporary
// files would be left behind.
std::vector<std::string> HiddenFiles(const std::string& directory);

// Writes contents as a new file at path, replacing any file there.
void WriteFile(const std::string& path, const std::string& contents);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& contents);

// Every byte of the file at path (a pipe or a special file too, read to its
// end); empty when it cannot be opened or read.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

// The sixteen header fields of a BMP file, spelled out byte by byte by
// BmpBytes below, independently of the library's own layout code. The
// defaults describe a valid 1 x 1 24-bit file.
struct BmpFields {
  std::uint16_t bfType = 0x4D42;
  std::uint32_t bfSize = 0;
  std::uint16_t bfReserved1 = 0;
  std::uint16_t bfReserved2 = 0;
  std::uint32_t bfOffBits = 54;
  std::uint32_t biSize = 40;
  std::int32_t biWidth = 1;
  std::int32_t biHeight = 1;
  std::uint16_t biPlanes = 1;
  std::uint16_t biBitCount = 24;
  std::uint32_t biCompression = 0;
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 3780;
  std::int32_t biYPelsPerMeter = 3780;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};

// The 54 header bytes of fields, followed by rest (table, masks, rows).
std::vector<std::uint8_t> BmpBytes(const BmpFields& fields,
                                   const std::vector<std::uint8_t>& rest = {});

// Appends value little-endian in `bytes` bytes.
void AppendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes);

}  // namespace testing
}  // namespace korvel

#endif  // KORVELGRAPHLINE_TESTS_SUPPORT_TEST_FILES_H_
