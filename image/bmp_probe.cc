// SPDX-License-Identifier: MIT
//
// The header probes. Each reads what it can of one header record from
// bytes; the file versions read the first bytes of the file and look at
// those. Nothing is validated.
#include "korvelgraphline/bmp_probe.h"

#include <cstdint>
#include <cstdio>

#include "image/bmp_layout.h"
#include "image/byte_cursor.h"
#include "image/unique_file.h"
#include "korvelgraphline/bmp_codec.h"

namespace korvel {

BitmapFileHeader DecodeFileHeader(const std::uint8_t* bytes, std::size_t length) {
  BitmapFileHeader header;
  bmp::ByteCursor cursor(bytes, length);
  bmp::ReadFields(cursor, header);
  return header;
}

BitmapInfoHeader DecodeInfoHeader(const std::uint8_t* bytes, std::size_t length) {
  BitmapInfoHeader header;
  bmp::ByteCursor cursor(bytes, length);
  cursor.Skip(bmp::kFileHeaderBytes);  // past the file header without looking at it
  bmp::ReadFields(cursor, header);
  return header;
}

BitmapFileHeader ReadFileHeader(const char* path) {
  std::uint8_t head[bmp::kFileHeaderBytes];
  UniqueFile file = OpenFile(path, "rb");
  if (!file) {
    BitmapFileHeader header;
    header.bfType = 0;  // the one mark of a file that cannot be opened
    return header;
  }
  return DecodeFileHeader(head, std::fread(head, 1, sizeof head, file.get()));
}

BitmapInfoHeader ReadInfoHeader(const char* path) {
  std::uint8_t head[bmp::kHeaderBytes];
  UniqueFile file = OpenFile(path, "rb");
  if (!file) return DecodeInfoHeader(nullptr, 0);
  return DecodeInfoHeader(head, std::fread(head, 1, sizeof head, file.get()));
}

int ProbeColorDepth(const char* path) { return ReadInfoHeader(path).biBitCount; }

}  // namespace korvel
