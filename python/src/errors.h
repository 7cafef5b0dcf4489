// SPDX-License-Identifier: MIT
//
// Python exceptions for failures the library reports through its results.
#ifndef KORVELGRAPHLINE_PYTHON_ERRORS_H_
#define KORVELGRAPHLINE_PYTHON_ERRORS_H_

#include <pybind11/pybind11.h>

namespace korvel_python {

// Raises the exception open() would raise for the system error number
// error on filename: OSError, or the subclass Python keeps for that number
// (FileNotFoundError for ENOENT, PermissionError for EACCES,
// IsADirectoryError, ...), with errno, strerror and filename set. ENOMEM
// raises MemoryError. filename may be None.
[[noreturn]] void RaiseOsError(int error, pybind11::handle filename);

// The path argument as the caller gave it, for error messages: the str or
// bytes os.fspath gives.
pybind11::object PathForMessages(pybind11::handle path);

// The bytes of a path argument (str, bytes or os.PathLike) as the file
// functions take them, encoded as os.fsencode does. Raises TypeError for
// anything else and ValueError for a path with a zero byte.
std::string EncodePath(pybind11::handle path);

}  // namespace korvel_python

#endif  // KORVELGRAPHLINE_PYTHON_ERRORS_H_
