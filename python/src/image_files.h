// SPDX-License-Identifier: MIT
//
// Loading and saving a held image: BMP and, where the build has it, PNG;
// from and to a path or bytes, through the library's file and in-memory
// codecs.
#ifndef KORVELGRAPHLINE_PYTHON_IMAGE_FILES_H_
#define KORVELGRAPHLINE_PYTHON_IMAGE_FILES_H_

#include <pybind11/pybind11.h>

#include <memory>

#include "held_image.h"

namespace korvel_python {

// A new image from source: a path (str or os.PathLike), or the bytes of a
// file (bytes, bytearray, memoryview or any other contiguous buffer). format is "bmp", "png" or
// None, which goes by the file's first bytes. Raises OSError (and its subclasses) for a file that
// cannot be read, ValueError for data the reader refuses, MemoryError when the pixels cannot be
// had.
std::unique_ptr<HeldImage> LoadImage(pybind11::handle source, pybind11::handle format);

// Writes held to path, or returns the file's bytes when path is None.
// Raises OSError for a file that cannot be written (an existing file is
// then left as it was), ValueError for an image too large for the format,
// MemoryError.
pybind11::object SaveImage(HeldImage& held, pybind11::handle path, pybind11::handle format);

}  // namespace korvel_python

#endif  // KORVELGRAPHLINE_PYTHON_IMAGE_FILES_H_
