// SPDX-License-Identifier: MIT
//
// The file formats of this build, and the format a call asks for.
#ifndef KORVELGRAPHLINE_PYTHON_FORMATS_H_
#define KORVELGRAPHLINE_PYTHON_FORMATS_H_

#include <pybind11/pybind11.h>

#if __has_include("korvelgraphline/config.h")
#include "korvelgraphline/config.h"  // KORVEL_HAS_PNG, in builds that made it
#endif

namespace korvel_python {

enum class FileFormat { kBmp, kPng };

// True when the library was built with PNG support.
constexpr bool kHasPng =
#if KORVEL_HAS_PNG
    true;
#else
    false;
#endif

// The format named by format ("bmp" or "png"); when format is None, the one
// path names: PNG when it ends in ".png" in any case, otherwise BMP (also
// without a path). Raises ValueError for another name, or for PNG in a
// build without it.
FileFormat ChooseFormat(pybind11::handle format, pybind11::handle path);

// The names of the formats of this build: ("bmp",) or ("bmp", "png").
pybind11::tuple FormatNames();

}  // namespace korvel_python

#endif  // KORVELGRAPHLINE_PYTHON_FORMATS_H_
