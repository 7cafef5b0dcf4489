// SPDX-License-Identifier: MIT
//
// The text of each PNG status.
#include "korvelgraphline/png.h"

namespace korvel {

// Maps each status to a fixed English message; the strings are literals with static storage, so
// the returned pointer stays valid for the whole program and must not be freed.
const char* PngStatusText(PngStatus status) {
  switch (status) {
    case PngStatus::kOk:
      return "success";
    case PngStatus::kCannotOpen:
      return "cannot open the file";
    case PngStatus::kCannotRead:
      return "cannot read the file";
    case PngStatus::kCannotWrite:
      return "cannot write the file";
    case PngStatus::kNotPng:
      return "not a PNG file";
    case PngStatus::kTruncated:
      // Given when the data runs out early but the first eight bytes are the PNG signature.
      return "the PNG file ends before its end chunk";
    case PngStatus::kCorrupt:
      return "the PNG file is damaged or invalid";
    case PngStatus::kSixteenBit:
      return "16-bit samples are not supported";
    case PngStatus::kInterlaced:
      return "interlaced PNG files are not supported";
    case PngStatus::kTooLarge:
      return "the image or its chunks are beyond the size limits";
    case PngStatus::kNoMemory:
      return "not enough memory";
  }
  // Reached only for a value that no case names.
  return "unknown PNG status";
}

}  // namespace korvel
