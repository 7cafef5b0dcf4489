// SPDX-License-Identifier: MIT
//
// The values argument of the chart functions: a path of a value file, the
// text of one, or numbers. It is taken apart while the GIL is held, so that
// reading the values and drawing them can run without it.
#ifndef KORVELGRAPHLINE_PYTHON_CHART_VALUES_H_
#define KORVELGRAPHLINE_PYTHON_CHART_VALUES_H_

#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <vector>

#include "korvelgraphline/chart.h"

namespace korvel_python {

class ChartValuesArgument {
 public:
  // Takes values apart:
  //  - str or os.PathLike: the path of a value file;
  //  - bytes or bytearray: the text of a value file;
  //  - anything else: numbers, from a one-dimensional buffer (a NumPy
  //    array, array.array) or any iterable of real numbers.
  // Numbers are stored as the value-file reader stores a number: rounded to
  // single precision, beyond its range the largest float of the sign.
  // Raises TypeError for what is none of these, ValueError for more than
  // 799 numbers, a number that is not finite, a buffer of more than one
  // dimension, or a path with a zero byte.
  explicit ChartValuesArgument(pybind11::handle values);
  ~ChartValuesArgument();

  // Reads the values. Makes no Python call, so it may run without the GIL.
  korvel::ChartValues Read() const;

  // The path, for error messages; None unless the values come from a file.
  pybind11::object SourceName() const { return sourceName_; }

  // True when the values come from a file and target names that same file
  // (the same device and inode, through any name or link).
  bool IsSourceFile(const std::string& target) const;

 private:
  enum class Kind { kFile, kText, kNumbers };

  void TakeNumbersFromBuffer(const Py_buffer& view);
  void TakeNumbersFromIterable(pybind11::handle values);
  void AddNumber(double value);

  Kind kind_ = Kind::kNumbers;
  pybind11::object sourceName_ = pybind11::none();
  std::string path_;
  // The text's buffer stays requested while the values are read, so that a
  // bytearray cannot be resized meanwhile.
  std::unique_ptr<Py_buffer> text_;
  std::vector<float> numbers_;
};

}  // namespace korvel_python

#endif  // KORVELGRAPHLINE_PYTHON_CHART_VALUES_H_
