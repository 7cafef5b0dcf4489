// SPDX-License-Identifier: MIT
//
// Reads a BMP file held in memory from front to back, the way the reader
// and the header probes take it in: items of a few bytes, skips, and runs
// of whole rows. An item that does not lie wholly within the data is not
// read, and the data counts as ended from then on, as a stream is after a
// read that ran short.
// Internal: not installed.
#ifndef KORVELGRAPHLINE_IMAGE_BYTE_CURSOR_H_
#define KORVELGRAPHLINE_IMAGE_BYTE_CURSOR_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image/bmp_layout.h"
#include "korvelgraphline/bmp_format.h"

namespace korvel {
namespace bmp {

class ByteCursor {
 public:
  ByteCursor(const std::uint8_t* bytes, std::size_t length)
      : bytes_(bytes), length_(bytes != nullptr ? length : 0) {}

  std::size_t Left() const { return length_ - position_; }
  const std::uint8_t* Here() const { return bytes_ + position_; }

  // Copies the next count bytes to destination and moves past them when all
  // of them are there; otherwise leaves destination as it was, moves to the
  // end and returns false.
  bool Take(void* destination, std::size_t count) {
    if (count > Left()) {
      position_ = length_;
      return false;
    }
    if (count != 0) std::memcpy(destination, Here(), count);
    position_ += count;
    return true;
  }

  // Moves past count bytes, or to the end if fewer are left. A count of 0
  // or less does nothing.
  void Skip(std::int64_t count) {
    if (count > 0) position_ += static_cast<std::size_t>(std::min<std::uint64_t>(count, Left()));
  }

 private:
  const std::uint8_t* bytes_;
  std::size_t length_;
  std::size_t position_ = 0;
};

// Reads one little-endian field of its own width from a cursor. A field
// that does not arrive whole keeps its value. Remembers whether every field
// it was given arrived.
class FieldReader {
 public:
  explicit FieldReader(ByteCursor& cursor) : cursor_(cursor) {}

  template <typename Integer>
  void operator()(Integer& field) {
    std::uint8_t bytes[sizeof(Integer)];
    if (cursor_.Take(bytes, sizeof bytes)) {
      field = LoadLittleEndian<Integer>(bytes);
    } else {
      allArrived_ = false;
    }
  }

  bool AllArrived() const { return allArrived_; }

 private:
  ByteCursor& cursor_;
  bool allArrived_ = true;
};

// Reads the fields of a file header; true when all arrived.
inline bool ReadFields(ByteCursor& cursor, BitmapFileHeader& header) {
  FieldReader reader(cursor);
  VisitFileHeaderFields(header, reader);
  return reader.AllArrived();
}

// Reads the fields of an info header; true when all arrived.
inline bool ReadFields(ByteCursor& cursor, BitmapInfoHeader& header) {
  FieldReader reader(cursor);
  VisitInfoHeaderFields(header, reader);
  return reader.AllArrived();
}

}  // namespace bmp
}  // namespace korvel

#endif  // KORVELGRAPHLINE_IMAGE_BYTE_CURSOR_H_
