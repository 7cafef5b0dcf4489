// SPDX-License-Identifier: MIT
//
// The native part of the korvelgraphline Python package: charts, the
// raster image and its pixel view. The package's __init__.py documents the
// whole and re-exports everything from here.
#include <pybind11/pybind11.h>

#include "charts.h"
#include "formats.h"
#include "image_binding.h"

namespace py = pybind11;

PYBIND11_MODULE(_korvelgraphline, module) {
  // Every docstring starts with its own signature line, which Python turns
  // into __text_signature__ (help() and inspect.signature show it).
  py::options options;
  options.disable_function_signatures();

  module.doc() = "Native part of korvelgraphline; use the korvelgraphline package.";
  module.attr("__version__") = KORVEL_VERSION;
  module.attr("FORMATS") = korvel_python::FormatNames();
  korvel_python::BindCharts(module);
  korvel_python::BindRasterImage(module);
}
