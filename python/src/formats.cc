// SPDX-License-Identifier: MIT

#include "formats.h"

#include <string>

#include "errors.h"

namespace py = pybind11;

namespace korvel_python {
namespace {

bool NamesPng(py::handle path) {
  if (path.is_none()) return false;
  const py::object name = PathForMessages(path);  // str or bytes
  const py::object suffix =
      PyBytes_Check(name.ptr()) ? py::object(py::bytes(".png")) : py::object(py::str(".png"));
  return name.attr("lower")().attr("endswith")(suffix).cast<bool>();
}

}  // namespace

FileFormat ChooseFormat(py::handle format, py::handle path) {
  bool png = false;
  if (format.is_none()) {
    png = NamesPng(path);
  } else {
    // Only a str names a format, so a non-str format is refused as a TypeError before any cast is
    // tried.
    if (!PyUnicode_Check(format.ptr())) throw py::type_error("format must be 'bmp', 'png' or None");
    const std::string name = format.cast<std::string>();
    if (name != "bmp" && name != "png") {
      throw py::value_error("unknown format '" + name + "' (use 'bmp' or 'png')");
    }
    png = name == "png";
  }
  // A PNG chosen by the path's ending is refused the same way. For example, "chart.png" with
  // format None raises ValueError in a BMP-only build rather than writing BMP under that name.
  if (png && !kHasPng) {
    throw py::value_error(
        "this build of korvelgraphline writes and reads BMP only (use format='bmp')");
  }
  return png ? FileFormat::kPng : FileFormat::kBmp;
}

py::tuple FormatNames() { return kHasPng ? py::make_tuple("bmp", "png") : py::make_tuple("bmp"); }

}  // namespace korvel_python
