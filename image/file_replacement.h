// SPDX-License-Identifier: MIT
//
// Writing a file so that it is replaced whole or not at all. Every file the
// library writes for a caller (images, charts) goes through here. Internal:
// not installed.
//
// The new content goes into a temporary file in the target's own directory,
// created exclusively under a hidden name derived from the target
// (".NAME.XXXXXX"). Only when every byte is written and the file is closed
// is it renamed over the target, which the file system does in one step: a
// reader of the path sees the old file or the new one, never a mix, and a
// failure at any point removes the temporary and leaves the target exactly
// as it was. Concurrent writers to one path each use their own temporary;
// the last rename wins.
//
// What the target keeps:
//  - a replaced file keeps its permission bits, and its owner and group
//    where the process may set them; a new file gets the mode fopen would
//    give it (0666 less the umask);
//  - a symbolic link stays a link: the file it points to is replaced, in
//    that file's directory.
//
// Where replacing would break what a caller relies on, the target is written
// in place (opened, emptied, written), as fopen(path, "wb") would:
//  - it is not a regular file: a device, a FIFO, /dev/stdout, /dev/null,
//    or a name that reaches an open descriptor through /proc;
//  - it has more than one hard link: a new file would split the names;
//  - its directory refuses new files while the file itself is writable.
// An in-place write that fails part-way leaves a damaged target; these are
// the only paths that can.
//
// Nothing is flushed to the disk (no fsync): after a crash of the process a
// hidden temporary may remain beside the target, which is intact; after a
// power loss the file system decides what the target holds.
//
// On Windows the same steps run with the ANSI file functions, and the
// temporary replaces an existing target through MoveFileEx; the target's
// attributes are not carried over.
#ifndef KORVELGRAPHLINE_IMAGE_FILE_REPLACEMENT_H_
#define KORVELGRAPHLINE_IMAGE_FILE_REPLACEMENT_H_

#include <cstddef>
#include <cstdint>

namespace korvel {

// One replacement of one file: Open, any number of Writes, Commit. An
// object destroyed without a successful Commit removes its temporary and
// leaves the target as it was. Each step returns false on failure and keeps
// the cause, an errno value, in Error(); after a failure the others do
// nothing and fail too.
class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Prepares to replace path: creates the temporary, or opens the target
  // itself where it is written in place. False for a null path (EINVAL), a
  // directory (EISDIR), or a temporary or target that cannot be created.
  bool Open(const char* path);

  // Tells the file system that the new content will be length bytes, so
  // that it can set the space aside in one go rather than page by page as
  // the writes arrive. Only advice: nothing changes where it cannot be
  // given (a target written in place, a file system without the call).
  void Reserve(std::uint64_t length);

  // Appends length bytes to the new content.
  bool Write(const void* bytes, std::size_t length);

  // Appends `count` runs of runBytes bytes each, the first at first and
  // each next one stride bytes after the one before, as if each were
  // given to Write in turn, but gathered into few system calls.
  bool WriteRuns(const std::uint8_t* first, std::size_t runBytes, std::size_t stride, int count);

  // Closes the new content and puts it in place of the target.
  bool Commit();

  // The errno value of the first failure; 0 while there has been none.
  int Error() const { return error_; }

  // True when the target is written in place rather than replaced.
  bool InPlace() const { return inPlace_; }

  // Longest path handled, terminator included (ENAMETOOLONG beyond). The
  // names live in the object, so that writing a file needs no memory.
  static constexpr std::size_t kPathCapacity = 4096;

 private:
  bool Fail(int error);
  void Abandon();

  char target_[kPathCapacity] = {};     // the file to replace, links followed
  char temporary_[kPathCapacity] = {};  // empty when writing in place
  int descriptor_ = -1;
  bool inPlace_ = false;
  bool committed_ = false;
  int error_ = 0;
};

// Replaces path with the length bytes at bytes in one FileReplacement.
// False on any failure, with errno set to its cause; the target is then as
// it was (unless it is one of the targets written in place).
bool WriteWholeFile(const char* path, const std::uint8_t* bytes, std::size_t length);

}  // namespace korvel

#endif  // KORVELGRAPHLINE_IMAGE_FILE_REPLACEMENT_H_
