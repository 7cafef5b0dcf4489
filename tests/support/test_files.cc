// SPDX-License-Identifier: MIT

#include "support/test_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace korvel {
namespace testing {

ScratchDir::ScratchDir() {
  // mkdtemp replaces the XXXXXX in place with unique characters and creates the directory with
  // owner-only permissions. pattern.data() is writable storage for that.
  std::string pattern = (std::filesystem::temp_directory_path() / "korvel-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  root_ = pattern;
}

// The error_code overload keeps the destructor from throwing; a failed removal is ignored.
ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

// This only joins the name to the root; no file is created.
std::string ScratchDir::Path(const std::string& name) const { return root_ + "/" + name; }

std::vector<std::string> HiddenFiles(const std::string& directory) {
  std::vector<std::string> names;
  // directory_iterator skips "." and "..", and each name it yields is non-empty, so name[0]
  // exists.
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name[0] == '.') names.push_back(name);
  }
  // The names are sorted so tests can compare lists without depending on directory order.
  std::sort(names.begin(), names.end());
  return names;
}

void WriteFile(const std::string& path, const std::string& contents) {
  WriteFile(path, std::vector<std::uint8_t>(contents.begin(), contents.end()));
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& contents) {
  // A new file rather than a truncated one: on ext4 replacing the contents
  // of a file flushes it to the disk, which costs milliseconds.
  std::remove(path.c_str());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(contents.data()),
            static_cast<std::streamsize>(contents.size()));
}

void AppendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  // The low byte comes first: 0x4D42 with 2 bytes gives 42 4D.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Writes the 14-byte file header and the 40-byte info header field by field, 54 bytes in all, then
// rest as given. No field is checked, so tests can build inconsistent headers.
std::vector<std::uint8_t> BmpBytes(const BmpFields& f, const std::vector<std::uint8_t>& rest) {
  std::vector<std::uint8_t> out;
  AppendLittleEndian(out, f.bfType, 2);
  AppendLittleEndian(out, f.bfSize, 4);
  AppendLittleEndian(out, f.bfReserved1, 2);
  AppendLittleEndian(out, f.bfReserved2, 2);
  AppendLittleEndian(out, f.bfOffBits, 4);
  AppendLittleEndian(out, f.biSize, 4);
  // The signed fields are cast, which keeps their two's-complement bits: a height of -1 is written
  // as FF FF FF FF.
  AppendLittleEndian(out, static_cast<std::uint32_t>(f.biWidth), 4);
  AppendLittleEndian(out, static_cast<std::uint32_t>(f.biHeight), 4);
  AppendLittleEndian(out, f.biPlanes, 2);
  AppendLittleEndian(out, f.biBitCount, 2);
  AppendLittleEndian(out, f.biCompression, 4);
  AppendLittleEndian(out, f.biSizeImage, 4);
  AppendLittleEndian(out, static_cast<std::uint32_t>(f.biXPelsPerMeter), 4);
  AppendLittleEndian(out, static_cast<std::uint32_t>(f.biYPelsPerMeter), 4);
  AppendLittleEndian(out, f.biClrUsed, 4);
  AppendLittleEndian(out, f.biClrImportant, 4);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  // One read of the size the file tells, then pieces until its end (a pipe
  // or a special file tells no size): a byte-wise read would dominate the
  // stress test's run time under ThreadSanitizer.
  std::vector<std::uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  struct stat status;
  // Only a regular file with a non-zero size gets the single sized read. The following resize
  // drops whatever fread did not fill.
  if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    bytes.resize(static_cast<std::size_t>(status.st_size));
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  }
  // The 64 KiB piece loop also runs after the sized read, so growth since fstat and files that
  // report no size are still read to their end.
  std::uint8_t piece[1 << 16];
  for (std::size_t read; (read = std::fread(piece, 1, sizeof piece, file)) > 0;) {
    bytes.insert(bytes.end(), piece, piece + read);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  // A read error gives an empty result, the same as a file that could not be opened.
  if (failed) bytes.clear();
  return bytes;
}

}  // namespace testing
}  // namespace korvel
