// SPDX-License-Identifier: MIT
//
#include "support/png_files.h"

#include <zlib.h>

#include <algorithm>

namespace korvel {
namespace testing {
namespace {

void PutBigEndian(std::uint8_t* out, std::uint32_t value) {
  // The most significant byte comes first: 0x0000010A is written as 00 00 01 0A.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void AppendBigEndian(Bytes& out, std::uint32_t value) {
  out.resize(out.size() + 4);
  PutBigEndian(out.data() + out.size() - 4, value);
}

}  // namespace

Bytes PngChunk(const std::string& type, const Bytes& data) {
  // The 12 bytes are the 4-byte length, the 4-byte type and the 4-byte CRC around the data.
  Bytes chunk(12 + data.size());
  PutBigEndian(chunk.data(), static_cast<std::uint32_t>(data.size()));
  // Only the first 4 characters of type are used, so type must have at least 4.
  std::copy(type.begin(), type.begin() + 4, chunk.begin() + 4);
  std::copy(data.begin(), data.end(), chunk.begin() + 8);
  // The CRC starts at offset 4: it covers the type and the data but not the length.
  const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(4 + data.size()));
  PutBigEndian(chunk.data() + 8 + data.size(), static_cast<std::uint32_t>(crc));
  return chunk;
}

Bytes BuildPng(const PngParts& parts) {
  Bytes file = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
  Bytes header;
  AppendBigEndian(header, static_cast<std::uint32_t>(parts.width));
  AppendBigEndian(header, static_cast<std::uint32_t>(parts.height));
  // These complete the 13-byte IHDR payload: bit depth, colour type, compression 0, filter 0, then
  // interlace.
  header.insert(header.end(), {static_cast<std::uint8_t>(parts.bitDepth),
                               static_cast<std::uint8_t>(parts.colorType), 0, 0,
                               static_cast<std::uint8_t>(parts.interlace)});
  auto append = [&file](const Bytes& chunk) {
    file.insert(file.end(), chunk.begin(), chunk.end());
  };
  append(PngChunk("IHDR", header));
  if (!parts.palette.empty()) append(PngChunk("PLTE", parts.palette));
  if (!parts.transparency.empty()) append(PngChunk("tRNS", parts.transparency));
  // Extra chunks are copied as given, so a test can pass one with a wrong length or CRC.
  for (const Bytes& chunk : parts.extraChunks) append(chunk);

  Bytes raw;
  for (const Bytes& row : parts.rows) {
    // Rows are not checked against width or bitDepth, so short or long rows reach the file as they
    // are.
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), row.begin(), row.end());
  }
  // compressBound is the largest output compress can make. compress stores the real size in
  // packedSize, and the resize then cuts the buffer to it.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(packedSize);
  compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(packedSize);
  append(PngChunk("IDAT", packed));
  append(PngChunk("IEND", {}));
  return file;
}

Bytes PackSamples(const std::vector<int>& samples, int bits) {
  // Total bits are rounded up to whole bytes. For example, bits 2 and samples {3, 1, 2} use shifts
  // 6, 4 and 2, which gives 0xD8.
  Bytes row((samples.size() * bits + 7) / 8, 0);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::size_t bit = i * bits;
    row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | samples[i] << (8 - bits - bit % 8));
  }
  return row;
}

std::size_t ChunkOffset(const Bytes& file, const std::string& type) {
  // The walk starts after the 8-byte signature, so 0 can never be a chunk offset and serves as
  // "not found". The loop stops when fewer than 8 bytes are left for a length and type.
  for (std::size_t at = 8; at + 8 <= file.size();) {
    const std::uint32_t length = static_cast<std::uint32_t>(file[at]) << 24 | file[at + 1] << 16 |
                                 file[at + 2] << 8 | file[at + 3];
    if (std::equal(type.begin(), type.end(), file.begin() + at + 4)) return at;
    // Each step skips length, type, data and CRC.
    at += 12 + static_cast<std::size_t>(length);
  }
  return 0;
}

}  // namespace testing
}  // namespace korvel
