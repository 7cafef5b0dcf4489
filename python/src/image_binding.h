// SPDX-License-Identifier: MIT
//
// The RasterImage class of the module.
#ifndef KORVELGRAPHLINE_PYTHON_IMAGE_BINDING_H_
#define KORVELGRAPHLINE_PYTHON_IMAGE_BINDING_H_

#include <pybind11/pybind11.h>

namespace korvel_python {

// Adds RasterImage to module.
void BindRasterImage(pybind11::module_& module);

}  // namespace korvel_python

#endif  // KORVELGRAPHLINE_PYTHON_IMAGE_BINDING_H_
