// SPDX-License-Identifier: MIT
//
// The library's side of the pixel store (internal::PixelStore, declared in
// raster_image.h because every RasterImage holds one): its short name for
// the library's own code, and the white that new pixels start as.
//
// Every RasterImage owns exactly one store (RasterImage::Store()); the
// codecs, the copies and rescaling reach the pixels through it, and
// operations that build a new picture allocate a store of its size, fill it
// and move it in, so a failure leaves the image as it was.
//
// Internal: not installed.
#ifndef KORVELGRAPHLINE_IMAGE_PIXEL_STORE_H_
#define KORVELGRAPHLINE_IMAGE_PIXEL_STORE_H_

#include "korvelgraphline/raster_image.h"

namespace korvel {

using internal::PixelStore;

// The colour of a new image's pixels and of a table entry that does not
// exist: white, alpha 0.
constexpr ColorQuad kWhite = {255, 255, 255, 0};

}  // namespace korvel

#endif  // KORVELGRAPHLINE_IMAGE_PIXEL_STORE_H_
