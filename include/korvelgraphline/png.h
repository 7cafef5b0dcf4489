// SPDX-License-Identifier: MIT
//
// PNG files for RasterImage: lossless saving and loading, through libspng.
//
// PNG support exists only in builds made with it: korvelgraphline/config.h
// defines KORVEL_HAS_PNG there (Linux builds where libspng was found when
// the library was built). The Windows DLL never has it. Including this
// header from a build without it stops the compilation with a message.
//
// Saving writes the pixels exactly as the image holds them at its depth:
// the same pixels that SaveBmp followed by LoadBmp gives.
//  - 1, 4 and 8 bits: a palette file of that bit depth whose palette is the
//    image's colour table; every pixel becomes the index of its nearest
//    table entry, as SaveBmp maps it. The entries' alpha bytes are not
//    written.
//  - 16 bits: each channel keeps its top five bits (value & 0xF8), the
//    colour a 5-6-5 BMP file of the image loads back as.
//  - 16 and 24 bits: a palette file when the image has at most 256 colours,
//    at the smallest bit depth (1, 2, 4 or 8) that holds them; otherwise
//    8-bit RGB. Alpha is not written.
//  - 32 bits: alpha is kept. A palette file with a transparency table when
//    the image has at most 256 colours (alpha counted), otherwise 8-bit RGBA.
//    The file's alpha is the image's alpha byte: 0 is fully transparent.
//  - The resolution is written (in pixels per metre) when the image has one
//    set; beside a set field, an unset one is written as 3780, the BMP
//    default. A file cannot hold a negative resolution: an image with one
//    is written without any.
//
// Loading accepts every file whose pixels a RasterImage holds exactly:
// samples of 1, 2, 4 or 8 bits, not interlaced.
//  - Palette, without transparency: an indexed image whose colour table
//    starts with the file's palette (alpha 0), at the smallest depth of 1, 4
//    and 8 bits that holds it; the rest of the table is white.
//  - Gray and RGB: a 24-bit image, alpha 0. Gray levels of fewer than 8
//    bits are spread over 0..255 (2 bits: 0, 85, 170, 255).
//  - RGBA, gray with alpha, and any file with a transparency chunk (a
//    palette's alpha table, or the one transparent colour of a gray or RGB
//    file): a 32-bit image, alpha 255 where the file is opaque.
//  - The resolution comes from the file when it gives one in pixels per
//    metre; otherwise the image's resolution is 0, not set.
//  - Gamma, colour profiles, text and the other ancillary chunks are checked
//    and ignored: pixel values are taken as stored.
// Refused: 16-bit samples, interlaced files, more than 2^28 pixels (checked
// before the pixels are allocated, the same limit as LoadBmp's), damaged
// data (a CRC or zlib checksum that does not match, an invalid header or
// chunk, a palette index beyond the palette), files that end before their
// end chunk, and ancillary chunks beyond the reader's limits: more than
// 1000 of them, more than 64 MiB of them in all, or text or a profile that
// decompresses to more than 16 MiB.
//
// So a saved image loads back with its size and the pixels SaveBmp and
// LoadBmp would give. Images of 1, 4, 8 and 32 bits also keep their depth;
// a 16- or 24-bit image of at most 256 colours comes back as an indexed
// image of those colours, since the file does not say where it came from.
//
// Errors are results: nothing throws. Thread safety: the functions keep no
// state. The save functions only read the image, so several threads may
// save one image at once while no thread changes it; a load writes its
// image, which must then belong to that thread alone.
#ifndef KORVELGRAPHLINE_PNG_H_
#define KORVELGRAPHLINE_PNG_H_

#include "korvelgraphline/config.h"

#ifndef KORVEL_HAS_PNG
#error "This KorvelGraphLine was built without PNG support (see korvelgraphline/config.h)"
#endif

#include <cstddef>
#include <cstdint>
#include <vector>

#include "korvelgraphline/export.h"
#include "korvelgraphline/raster_image.h"

namespace korvel {

enum class PngStatus {
  kOk = 0,
  kCannotOpen,   // the file could not be opened for reading (errorNumber)
  kCannotRead,   // reading the file failed (errorNumber)
  kCannotWrite,  // the file could not be written (errorNumber); a file
                 // already at the path is left as it was
  kNotPng,       // the data does not start with the PNG signature
  kTruncated,    // the data ends before the file's end chunk
  kCorrupt,      // damaged or invalid data
  kSixteenBit,   // 16 bits per sample
  kInterlaced,   // interlaced rows
  kTooLarge,     // beyond the pixel or chunk limits, or too large to encode
  kNoMemory,     // memory could not be had
};

struct PngResult {
  PngStatus status = PngStatus::kOk;
  // The system's error number (errno) for kCannotOpen, kCannotRead and
  // kCannotWrite; 0 otherwise.
  int errorNumber = 0;

  bool Ok() const { return status == PngStatus::kOk; }
};

// A short English description of status, such as "not a PNG file" or
// "16-bit samples are not supported"; never null. For the statuses with an
// error number, std::strerror(result.errorNumber) adds the system's reason.
KORVEL_EXPORT const char* PngStatusText(PngStatus status);

// Encodes image as a PNG file into out, replacing what out held.
// On failure (kNoMemory, kTooLarge) out is left as it was.
KORVEL_EXPORT PngResult EncodePng(const RasterImage& image, std::vector<std::uint8_t>& out);

// Encodes image and writes the file to path, replacing any file there whole
// or not at all: nothing is written unless the encoding succeeded, and a
// failed write (kCannotWrite, with errno's value) leaves an existing file
// as it was. A null path is kCannotWrite with EINVAL.
KORVEL_EXPORT PngResult SavePng(const RasterImage& image, const char* path);

// Decodes the PNG file held in bytes[0, length) into image, replacing its
// depth, colour table, size, pixels and resolution. On failure the image is
// reset to 1 x 1 at 1 bit with one white pixel, as LoadBmp leaves a refused
// file; its resolution stays as it was. Null bytes are kNotPng.
KORVEL_EXPORT PngResult DecodePng(const std::uint8_t* bytes, std::size_t length,
                                  RasterImage& image);

// Reads the PNG file at path into image, as DecodePng. A file that cannot be
// opened is kCannotOpen (a null path with EINVAL), a read that fails
// kCannotRead, both with errno's value; the image is then reset as well.
KORVEL_EXPORT PngResult LoadPng(const char* path, RasterImage& image);

}  // namespace korvel

#endif  // KORVELGRAPHLINE_PNG_H_
