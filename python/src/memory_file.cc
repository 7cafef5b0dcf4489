// SPDX-License-Identifier: MIT

#include "memory_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace korvel_python {

MemoryFile::MemoryFile() {
  // An anonymous file held in memory; MFD_CLOEXEC keeps the descriptor from passing into programs
  // started with exec.
  descriptor_ = memfd_create("korvelgraphline-bytes", MFD_CLOEXEC);
  if (descriptor_ < 0) {
    // Kept so that Size and Read can later report this creation failure through errno.
    error_ = errno;
    return;
  }
  // A path that names the open descriptor, so code that only takes paths can open the same memory
  // file.
  std::snprintf(path_, sizeof path_, "/proc/self/fd/%d", descriptor_);
}

MemoryFile::~MemoryFile() {
  if (descriptor_ >= 0) close(descriptor_);
}

long long MemoryFile::Size() const {
  if (descriptor_ < 0) {
    errno = error_;
    return -1;
  }
  struct stat status;
  if (fstat(descriptor_, &status) != 0) return -1;
  return static_cast<long long>(status.st_size);
}

bool MemoryFile::Read(std::uint8_t* out, std::size_t length) const {
  if (descriptor_ < 0) {
    errno = error_;
    return false;
  }
  std::size_t done = 0;
  while (done < length) {
    // pread at offset done reads from the file's start whatever the descriptor's position, so Read
    // can be called again without seeking.
    const ssize_t got = pread(descriptor_, out + done, length - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // A zero-byte read leaves errno as it was, so EIO is set to give callers a cause.
      if (got == 0) errno = EIO;  // the file ended early
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace korvel_python
