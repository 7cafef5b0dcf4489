// SPDX-License-Identifier: MIT
//
// BMP files in memory: the bytes RasterImage::SaveBmp writes and
// RasterImage::LoadBmp reads, without a file. SaveBmp, LoadBmp and the
// header probes of bmp_probe.h are these functions plus the file's reading
// or writing, so a file and its bytes always give the same results.
//
// Errors are results: nothing throws. Thread safety: the functions keep no
// state. The encoders only read the image, so several threads may encode
// one image at once while no thread changes it; DecodeBmp writes its image,
// which must then belong to that thread alone.
#ifndef KORVELGRAPHLINE_BMP_CODEC_H_
#define KORVELGRAPHLINE_BMP_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "korvelgraphline/bmp_format.h"
#include "korvelgraphline/export.h"
#include "korvelgraphline/raster_image.h"

namespace korvel {

// Bytes of the BMP file of image: the two headers, the colour table (1, 4
// and 8 bits) or the 5-6-5 masks (16 bits), and the rows, each padded to a
// multiple of 4 bytes. A size beyond 2^32 - 1 cannot be encoded.
KORVEL_EXPORT std::uint64_t EncodedBmpSize(const RasterImage& image);

// Encodes image into buffer[0, capacity) as exactly the bytes SaveBmp
// writes, EncodedBmpSize(image) of them; bytes after them are not touched.
// An indexed image without a colour table is encoded with the standard one,
// as SaveBmp would give it (the image itself is not changed). Returns false
// and writes nothing for a null buffer, a capacity below the size, or a
// size beyond 32 bits.
KORVEL_EXPORT bool EncodeBmp(const RasterImage& image, std::uint8_t* buffer, std::size_t capacity);

// Encodes image as above into out, replacing what out held. On failure (a
// size beyond 32 bits, or memory that cannot be had) out is left as it was.
KORVEL_EXPORT bool EncodeBmp(const RasterImage& image, std::vector<std::uint8_t>& out);

// Decodes the BMP file held in bytes[0, length) into image, with exactly
// the result and the image LoadBmp gives for a file of those bytes: true
// when the headers were accepted, pixel rows beyond the end of the data
// white; a refused file leaves the image 1 x 1 at 1 bit, white, except that
// data not starting with "BM" leaves it untouched. Images beyond 2^28
// pixels are refused before anything is allocated. Null bytes are read as
// empty data, whatever the length (refused: the headers are missing).
KORVEL_EXPORT bool DecodeBmp(const std::uint8_t* bytes, std::size_t length, RasterImage& image);

// The header probes on bytes[0, length), as ReadFileHeader and
// ReadInfoHeader see a file of those bytes: a field that lies wholly within
// the data has its value, any other keeps its default (bfType "BM"). Null
// bytes are read as empty data, whatever the length.
KORVEL_EXPORT BitmapFileHeader DecodeFileHeader(const std::uint8_t* bytes, std::size_t length);
KORVEL_EXPORT BitmapInfoHeader DecodeInfoHeader(const std::uint8_t* bytes, std::size_t length);

}  // namespace korvel

#endif  // KORVELGRAPHLINE_BMP_CODEC_H_
