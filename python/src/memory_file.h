// SPDX-License-Identifier: MIT
//
// An anonymous file that lives in memory only, which a writer that works
// on paths reaches by Path(): Chart::Save writes a chart's BMP file into
// one, from which the chart functions copy it into a bytes object (see
// charts.cc for why that way). The file has no name in any file system and
// disappears with the object. Linux only (memfd_create and /proc/self/fd).
#ifndef KORVELGRAPHLINE_PYTHON_MEMORY_FILE_H_
#define KORVELGRAPHLINE_PYTHON_MEMORY_FILE_H_

#include <cstddef>
#include <cstdint>

namespace korvel_python {

class MemoryFile {
 public:
  // Creates the empty file. Error() is its errno value when that failed,
  // and every other call then fails too.
  MemoryFile();
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  int Error() const { return error_; }

  // The name that opens the file: "/proc/self/fd/N". A writer opening it
  // truncates the file; a reader starts at its first byte.
  const char* Path() const { return path_; }

  // The file's size in bytes, or -1 with errno set.
  long long Size() const;

  // Copies the first length bytes of the file to out. False with errno set
  // when fewer are there.
  bool Read(std::uint8_t* out, std::size_t length) const;

 private:
  int descriptor_ = -1;
  int error_ = 0;
  char path_[32] = {};
};

}  // namespace korvel_python

#endif  // KORVELGRAPHLINE_PYTHON_MEMORY_FILE_H_
