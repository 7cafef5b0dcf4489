// SPDX-License-Identifier: MIT
//
// The header records' defaults and byte-order switches.
#include "korvelgraphline/bmp_format.h"

#include "image/bmp_layout.h"

namespace korvel {
namespace {

// Visitor for the field walks of bmp_layout.h: each overload reverses the bytes of a field of its
// own width, so a whole record is switched field by field in file order.
struct SwapField {
  void operator()(std::uint16_t& field) const { field = SwapBytes16(field); }
  void operator()(std::uint32_t& field) const { field = SwapBytes32(field); }
  void operator()(std::int32_t& field) const {
    // Signed fields go through their unsigned bit pattern, so the shifts move bytes rather than a
    // sign.
    field = static_cast<std::int32_t>(SwapBytes32(static_cast<std::uint32_t>(field)));
  }
};

}  // namespace

// These defaults are what the probes report for fields the data does not cover.
BitmapFileHeader::BitmapFileHeader()
    : bfType(bmp::kSignature), bfSize(0), bfReserved1(0), bfReserved2(0), bfOffBits(0) {}

void BitmapFileHeader::SwitchByteOrder() { bmp::VisitFileHeaderFields(*this, SwapField{}); }

BitmapInfoHeader::BitmapInfoHeader()
    : biSize(0),
      biWidth(0),
      biHeight(0),
      biPlanes(1),
      biBitCount(0),
      biCompression(bmp::kCompressionNone),
      biSizeImage(0),
      biXPelsPerMeter(bmp::kDefaultPixelsPerMetre),
      biYPelsPerMeter(bmp::kDefaultPixelsPerMetre),
      biClrUsed(0),
      biClrImportant(0) {}

void BitmapInfoHeader::SwitchByteOrder() { bmp::VisitInfoHeaderFields(*this, SwapField{}); }

std::uint16_t SwapBytes16(std::uint16_t value) {
  // The shift works on the promoted int and the cast drops the high byte: 0x1234 becomes 0x3412.
  return static_cast<std::uint16_t>((value >> 8) | (value << 8));
}

// Example: 0x11223344 becomes 0x44332211; switching twice gives the value back.
std::uint32_t SwapBytes32(std::uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) |
         (value << 24);
}

}  // namespace korvel
