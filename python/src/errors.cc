// SPDX-License-Identifier: MIT

#include "errors.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace py = pybind11;

namespace korvel_python {

void RaiseOsError(int error, py::handle filename) {
  if (error == ENOMEM) {
    PyErr_NoMemory();
    throw py::error_already_set();
  }
  // OSError(errno, strerror, filename) builds the subclass for the number.
  py::object type = py::reinterpret_borrow<py::object>(PyExc_OSError);
  py::object exception = filename.is_none() ? type(error, std::strerror(error))
                                            : type(error, std::strerror(error), filename);
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exception.ptr())), exception.ptr());
  throw py::error_already_set();
}

py::object PathForMessages(py::handle path) {
  PyObject* fspath = PyOS_FSPath(path.ptr());
  if (fspath == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(fspath);
}

std::string EncodePath(py::handle path) {
  PyObject* encoded = nullptr;
  // Takes str, bytes and os.PathLike; raises TypeError otherwise and
  // ValueError for an embedded zero byte.
  if (!PyUnicode_FSConverter(path.ptr(), &encoded)) throw py::error_already_set();
  const py::bytes owner = py::reinterpret_steal<py::bytes>(encoded);
  return std::string(PyBytes_AS_STRING(encoded),
                     static_cast<std::size_t>(PyBytes_GET_SIZE(encoded)));
}

}  // namespace korvel_python
