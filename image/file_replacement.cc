// SPDX-License-Identifier: MIT

#include "image/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace korvel {
namespace {

#ifdef _WIN32
constexpr int kCreateFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
constexpr int kTruncateFlags = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY;
constexpr int kNewFileMode = _S_IREAD | _S_IWRITE;
int OpenDescriptor(const char* path, int flags) { return _open(path, flags, kNewFileMode); }
int CloseDescriptor(int descriptor) { return _close(descriptor); }
long WriteSome(int descriptor, const void* bytes, std::size_t length) {
  // _write takes an unsigned int count; larger blocks go in pieces.
  const unsigned piece = length > (1u << 30) ? (1u << 30) : static_cast<unsigned>(length);
  return _write(descriptor, bytes, piece);
}
unsigned long ProcessNumber() { return static_cast<unsigned long>(_getpid()); }
bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }
#else
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
constexpr int kTruncateFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
// What fopen(path, "wb") asks for; the umask takes its part.
constexpr mode_t kNewFileMode = 0666;
int OpenDescriptor(const char* path, int flags) { return open(path, flags, kNewFileMode); }
int CloseDescriptor(int descriptor) { return close(descriptor); }
long WriteSome(int descriptor, const void* bytes, std::size_t length) {
  return static_cast<long>(write(descriptor, bytes, length));
}
unsigned long ProcessNumber() { return static_cast<unsigned long>(getpid()); }
bool IsSeparator(char c) { return c == '/'; }
#endif

// File names are at most this long in the directories we write to.
constexpr std::size_t kNameMax = 255;
constexpr std::size_t kPathCapacity = FileReplacement::kPathCapacity;
constexpr int kSuffixLength = 6;
constexpr int kCreateAttempts = 100;

// The length of the directory part of path, its last separator included
// (0 for none).
std::size_t DirectoryLength(const char* path) {
  std::size_t end = std::strlen(path);
  while (end > 0 && !IsSeparator(path[end - 1])) --end;
  return end;
}

// Copies length characters of text to out as a terminated path; false
// when they do not fit.
bool PutPath(char* out, std::size_t offset, const char* text, std::size_t length) {
  if (offset + length >= kPathCapacity) return false;
  std::memcpy(out + offset, text, length);
  out[offset + length] = '\0';
  return true;
}

// Six characters that make a temporary's name unlikely to be taken; the
// exclusive create settles the rest.
void PutRandomSuffix(char* out) {
  static std::atomic<unsigned long long> counter{0};
  unsigned long long x = counter.fetch_add(1, std::memory_order_relaxed);
  x ^= static_cast<unsigned long long>(ProcessNumber()) << 32;
  x ^= static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  // splitmix64: every input bit reaches every output bit.
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int i = 0; i < kSuffixLength; ++i, x /= 62) out[i] = kAlphabet[x % 62];
  out[kSuffixLength] = '\0';
}

// The hidden name of a temporary beside target: ".NAME." and a random
// suffix, NAME shortened where the whole would be too long for a name.
// False when it does not fit a path.
bool PutTemporaryName(const char* target, char* out) {
  const std::size_t directory = DirectoryLength(target);
  const std::size_t room = kNameMax - 2 - kSuffixLength;
  const std::size_t base = std::min(std::strlen(target + directory), room);
  if (directory + base + 2 + kSuffixLength >= kPathCapacity) return false;
  char* at = out;
  std::memcpy(at, target, directory);
  at += directory;
  *at++ = '.';
  std::memcpy(at, target + directory, base);
  at += base;
  *at++ = '.';
  PutRandomSuffix(at);
  return true;
}

// What Open learns about its target before writing.
struct TargetFacts {
  char path[kPathCapacity] = {};  // where the new content goes: links followed
  bool exists = false;
  bool inPlace = false;  // written in place instead of replaced
#ifndef _WIN32
  struct stat status {};
#endif
};

#ifdef _WIN32

int ErrnoOfLastError() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

// Looks at the target. A name that opens as something other than a disk
// file (NUL, CON, a pipe) or that has several hard links is written in
// place; a link is followed to the file it points to.
int ExamineTarget(const char* path, TargetFacts& facts) {
  if (!PutPath(facts.path, 0, path, std::strlen(path))) return ENAMETOOLONG;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return EISDIR;
  }
  HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const int error = ErrnoOfLastError();
    return error == ENOENT ? 0 : error;
  }
  facts.exists = true;
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      (GetFileInformationByHandle(handle, &information) && information.nNumberOfLinks > 1)) {
    facts.inPlace = true;
  } else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    char final[kPathCapacity];
    const DWORD length = GetFinalPathNameByHandleA(handle, final, sizeof final, 0);
    if (length > 0 && length < sizeof final) PutPath(facts.path, 0, final, length);
  }
  CloseHandle(handle);
  // fopen(path, "wb") refuses a read-only file; so does its replacement.
  if (!facts.inPlace && (attributes & FILE_ATTRIBUTE_READONLY)) return EACCES;
  return 0;
}

int KeepTargetAttributes(int, const TargetFacts&) { return 0; }

int RenameOver(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) ? 0 : ErrnoOfLastError();
}

int RemoveFile(const char* path) { return _unlink(path); }

#else  // POSIX

constexpr int kMaxLinkHops = 40;

bool UnderProc(const char* path) { return std::strncmp(path, "/proc/", 6) == 0; }

// Follows the symbolic links at path to the name of the file they lead to
// (which may not exist yet). A link under /proc names an open descriptor
// (/dev/stdout leads there), which is written through as it is.
int FollowLinks(const char* path, TargetFacts& facts) {
  if (!PutPath(facts.path, 0, path, std::strlen(path))) return ENAMETOOLONG;
  for (int hop = 0;; ++hop) {
    struct stat link;
    if (lstat(facts.path, &link) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(link.st_mode)) return 0;
    if (UnderProc(facts.path)) {
      facts.inPlace = true;
      return 0;
    }
    if (hop == kMaxLinkHops) return ELOOP;
    char text[kPathCapacity];
    const ssize_t length = readlink(facts.path, text, sizeof text);
    if (length < 0) return errno;
    // A relative link is read from the directory that holds the link.
    const std::size_t directory = text[0] == '/' ? 0 : DirectoryLength(facts.path);
    if (!PutPath(facts.path, directory, text, static_cast<std::size_t>(length))) {
      return ENAMETOOLONG;
    }
  }
}

int ExamineTarget(const char* path, TargetFacts& facts) {
  if (const int error = FollowLinks(path, facts)) return error;
  if (stat(facts.path, &facts.status) != 0) return errno == ENOENT ? 0 : errno;
  facts.exists = true;
  if (S_ISDIR(facts.status.st_mode)) return EISDIR;
  if (!S_ISREG(facts.status.st_mode) || facts.status.st_nlink > 1) facts.inPlace = true;
  // fopen(path, "wb") refuses a file the process may not write; so does
  // its replacement, though the directory would allow it.
  if (!facts.inPlace && faccessat(AT_FDCWD, facts.path, W_OK, AT_EACCESS) != 0) {
    return errno;
  }
  return 0;
}

// Gives the new file the owner, group and permission bits of the one it
// replaces. The owner and group are kept where the process may set them;
// the mode is set after them, since a change of owner may clear bits.
int KeepTargetAttributes(int descriptor, const TargetFacts& facts) {
  if (!facts.exists) return 0;
  const struct stat& old = facts.status;
  if (old.st_uid != geteuid() || old.st_gid != getegid()) {
    if (fchown(descriptor, old.st_uid, old.st_gid) != 0) {
      (void)!fchown(descriptor, static_cast<uid_t>(-1), old.st_gid);
    }
  }
  return fchmod(descriptor, old.st_mode & 07777) == 0 ? 0 : errno;
}

int RenameOver(const char* from, const char* to) { return std::rename(from, to) == 0 ? 0 : errno; }

int RemoveFile(const char* path) { return unlink(path); }

#endif

bool RefusesNewFiles(int error) { return error == EACCES || error == EPERM || error == EROFS; }

}  // namespace

FileReplacement::~FileReplacement() { Abandon(); }

bool FileReplacement::Fail(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
  Abandon();
  errno = error_;
  return false;
}

void FileReplacement::Abandon() {
  if (descriptor_ >= 0) CloseDescriptor(descriptor_);
  descriptor_ = -1;
  if (temporary_[0] != '\0') RemoveFile(temporary_);
  temporary_[0] = '\0';
}

bool FileReplacement::Open(const char* path) {
  if (error_ != 0 || descriptor_ >= 0 || committed_) return Fail(EINVAL);
  if (path == nullptr) return Fail(EINVAL);
  if (*path == '\0') return Fail(ENOENT);  // as fopen("") fails
  TargetFacts facts;
  if (const int error = ExamineTarget(path, facts)) return Fail(error);
  std::memcpy(target_, facts.path, sizeof target_);
  inPlace_ = facts.inPlace;
  if (inPlace_) {
    descriptor_ = OpenDescriptor(target_, kTruncateFlags);
    return descriptor_ >= 0 || Fail(errno);
  }

  for (int attempt = 0; attempt < kCreateAttempts && descriptor_ < 0; ++attempt) {
    if (!PutTemporaryName(target_, temporary_)) return Fail(ENAMETOOLONG);
    descriptor_ = OpenDescriptor(temporary_, kCreateFlags);
    if (descriptor_ < 0 && errno != EEXIST) break;
  }
  if (descriptor_ < 0) {
    const int error = errno;
    temporary_[0] = '\0';  // never created: nothing to remove
    // A directory that refuses new files: a writable existing file is
    // written in place, as it always could be.
    if (facts.exists && RefusesNewFiles(error)) {
      descriptor_ = OpenDescriptor(target_, kTruncateFlags);
      if (descriptor_ >= 0) {
        inPlace_ = true;
        return true;
      }
    }
    return Fail(error);
  }
  if (const int error = KeepTargetAttributes(descriptor_, facts)) return Fail(error);
  return true;
}

void FileReplacement::Reserve(std::uint64_t length) {
#if defined(__linux__)
  // The temporary is new and empty, so reserving cannot disturb anything.
  // Its size stays what the writes make it (FALLOC_FL_KEEP_SIZE): a save
  // that writes less than it reserved leaves no zeros behind. A failure (no
  // such call on this file system, no space) is left for the writes to meet.
  if (descriptor_ >= 0 && !inPlace_ && error_ == 0 && length > 0 &&
      length <= static_cast<std::uint64_t>(INT64_MAX)) {
    (void)fallocate(descriptor_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length));
  }
#else
  (void)length;
#endif
}

bool FileReplacement::Write(const void* bytes, std::size_t length) {
  if (error_ != 0 || descriptor_ < 0) return Fail(error_ != 0 ? error_ : EBADF);
  const auto* next = static_cast<const std::uint8_t*>(bytes);
  while (length > 0) {
    const long written = WriteSome(descriptor_, next, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return Fail(written < 0 ? errno : ENOSPC);
    next += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

#ifdef _WIN32
bool FileReplacement::WriteRuns(const std::uint8_t* first, std::size_t runBytes, std::size_t stride,
                                int count) {
  for (int i = 0; i < count; ++i, first += stride) {
    if (!Write(first, runBytes)) return false;
  }
  return true;
}
#else
bool FileReplacement::WriteRuns(const std::uint8_t* first, std::size_t runBytes, std::size_t stride,
                                int count) {
  if (error_ != 0 || descriptor_ < 0) return Fail(error_ != 0 ? error_ : EBADF);
  if (runBytes == 0) return true;
  // A batch of runs per call; a call that writes part of a batch goes on
  // from the first byte it did not write.
  constexpr int kBatch = 64;
  iovec runs[kBatch];
  std::size_t doneInRun = 0;  // bytes of run `next` already written
  for (int next = 0; next < count;) {
    const int batch = std::min(kBatch, count - next);
    for (int i = 0; i < batch; ++i) {
      runs[i].iov_base = const_cast<std::uint8_t*>(first + (next + i) * stride);
      runs[i].iov_len = runBytes;
    }
    runs[0].iov_base = static_cast<std::uint8_t*>(runs[0].iov_base) + doneInRun;
    runs[0].iov_len -= doneInRun;
    const ssize_t written = writev(descriptor_, runs, batch);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return Fail(written < 0 ? errno : ENOSPC);
    const std::size_t total = doneInRun + static_cast<std::size_t>(written);
    next += static_cast<int>(total / runBytes);
    doneInRun = total % runBytes;
  }
  return true;
}
#endif

bool FileReplacement::Commit() {
  if (error_ != 0 || descriptor_ < 0) return Fail(error_ != 0 ? error_ : EBADF);
  const int descriptor = descriptor_;
  descriptor_ = -1;
  // A full disk or a failing network file system may report only here.
  if (CloseDescriptor(descriptor) != 0) return Fail(errno);
  if (!inPlace_) {
    if (const int error = RenameOver(temporary_, target_)) return Fail(error);
    temporary_[0] = '\0';
  }
  committed_ = true;
  return true;
}

bool WriteWholeFile(const char* path, const std::uint8_t* bytes, std::size_t length) {
  FileReplacement replacement;
  return replacement.Open(path) && replacement.Write(bytes, length) && replacement.Commit();
}

}  // namespace korvel
