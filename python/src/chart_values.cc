// SPDX-License-Identifier: MIT

#include "chart_values.h"

#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "errors.h"

namespace py = pybind11;

namespace korvel_python {
namespace {

// A double as the value-file reader stores a parsed number: rounded to the
// nearest float, and beyond the float range the largest float of its sign.
float ToSingle(double value) {
  // Clamps before the narrowing conversion, so 1e300 gives FLT_MAX and -1e300 gives -FLT_MAX.
  // Values inside the range are simply rounded.
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

// Copies the element bytes rather than casting the pointer, because a buffer's start and strides
// need not be aligned for T.
template <typename T>
double ElementAt(const char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return static_cast<double>(value);
}

using ElementReader = double (*)(const char*);

// The reader for a buffer's element format, native byte order and sizes
// only ("d", "@i", ...); null for any other, whose elements are then taken
// one by one through Python.
ElementReader ReaderOf(const char* format) {
  // Under the buffer protocol a null format means unsigned bytes.
  if (format == nullptr) return ElementAt<unsigned char>;  // plain bytes
  if (*format == '@') ++format;
  // Accepts only one code letter after an optional '@'. For example "@i" gives 'i', but "<d" or
  // "2d" give null, and such buffers are iterated through Python instead.
  if (format[0] == '\0' || format[1] != '\0') return nullptr;
  switch (format[0]) {
    case 'd':
      return ElementAt<double>;
    case 'f':
      return ElementAt<float>;
    case 'b':
      return ElementAt<signed char>;
    case 'B':
      return ElementAt<unsigned char>;
    case '?':
      return ElementAt<bool>;
    case 'h':
      return ElementAt<short>;
    case 'H':
      return ElementAt<unsigned short>;
    case 'i':
      return ElementAt<int>;
    case 'I':
      return ElementAt<unsigned int>;
    case 'l':
      return ElementAt<long>;
    case 'L':
      return ElementAt<unsigned long>;
    case 'q':
      return ElementAt<long long>;
    case 'Q':
      return ElementAt<unsigned long long>;
    case 'n':
      return ElementAt<Py_ssize_t>;
    case 'N':
      return ElementAt<std::size_t>;
    default:
      return nullptr;
  }
}

// Takes the count as text, so the buffer path can report its exact length and the iterable path
// can say "more".
[[noreturn]] void TooManyValues(const std::string& count) {
  throw py::value_error("a chart plots at most " + std::to_string(korvel::kMaxChartValues) +
                        " values; got " + count);
}

// Bytes were ruled out before this is called, so a bytes object is treated as file contents, never
// as a path.
bool IsPathLike(py::handle values) {
  return PyUnicode_Check(values.ptr()) || PyObject_HasAttrString(values.ptr(), "__fspath__");
}

// A buffer that releases itself.
struct BufferView {
  Py_buffer view{};
  bool held = false;
  ~BufferView() {
    if (held) PyBuffer_Release(&view);
  }
};

}  // namespace

ChartValuesArgument::ChartValuesArgument(py::handle values) {
  // The buffer stays held in text_ until the destructor. Read can then parse the contents later,
  // and a bytearray cannot be resized while it is exported.
  if (PyBytes_Check(values.ptr()) || PyByteArray_Check(values.ptr())) {
    kind_ = Kind::kText;
    text_.reset(new Py_buffer{});
    if (PyObject_GetBuffer(values.ptr(), text_.get(), PyBUF_SIMPLE) != 0) {
      // Drops the pointer so the destructor does not release a buffer that was never acquired.
      text_.reset();
      throw py::error_already_set();
    }
    return;
  }
  if (IsPathLike(values)) {
    kind_ = Kind::kFile;
    path_ = EncodePath(values);
    sourceName_ = PathForMessages(values);
    return;
  }
  kind_ = Kind::kNumbers;
  if (PyObject_CheckBuffer(values.ptr())) {
    BufferView buffer;
    // PyBUF_STRIDES admits non-contiguous one-dimensional views such as slices. When the format
    // has no reader, the view is released at the end of this block and the object is iterated
    // instead.
    if (PyObject_GetBuffer(values.ptr(), &buffer.view, PyBUF_FORMAT | PyBUF_STRIDES) != 0) {
      throw py::error_already_set();
    }
    buffer.held = true;
    if (buffer.view.ndim != 1) {
      throw py::value_error("values must be one-dimensional; got " +
                            std::to_string(buffer.view.ndim) + " dimensions");
    }
    if (ReaderOf(buffer.view.format) != nullptr) {
      TakeNumbersFromBuffer(buffer.view);
      return;
    }
  }
  TakeNumbersFromIterable(values);
}

ChartValuesArgument::~ChartValuesArgument() {
  if (text_) PyBuffer_Release(text_.get());
}

void ChartValuesArgument::TakeNumbersFromBuffer(const Py_buffer& view) {
  const Py_ssize_t count = view.shape[0];
  if (count > korvel::kMaxChartValues) TooManyValues(std::to_string(count));
  const ElementReader read = ReaderOf(view.format);
  const char* at = static_cast<const char*>(view.buf);
  numbers_.reserve(static_cast<std::size_t>(count));
  // strides[0] may be negative, as in a reversed view, and the walk then goes backwards through
  // memory.
  for (Py_ssize_t i = 0; i < count; ++i, at += view.strides[0]) AddNumber(read(at));
}

void ChartValuesArgument::TakeNumbersFromIterable(py::handle values) {
  PyObject* iterator = PyObject_GetIter(values.ptr());
  if (iterator == nullptr) {
    PyErr_Clear();
    throw py::type_error(
        std::string("values must be a path, the bytes of a value file, or numbers; got ") +
        Py_TYPE(values.ptr())->tp_name);
  }
  // Owns the iterator reference, so it is released on every throw below.
  const py::object owner = py::reinterpret_steal<py::object>(iterator);
  while (PyObject* next = PyIter_Next(iterator)) {
    const py::object item = py::reinterpret_steal<py::object>(next);
    // Checked before each new item is converted, so the limit fires at the first item beyond
    // kMaxChartValues without reading any further.
    if (numbers_.size() == static_cast<std::size_t>(korvel::kMaxChartValues)) {
      TooManyValues("more");
    }
    const double value = PyFloat_AsDouble(item.ptr());
    // -1.0 with an error set is PyFloat_AsDouble's failure signal; a genuine -1.0 has no error
    // pending.
    if (value == -1.0 && PyErr_Occurred()) {
      // An int beyond the double range is beyond the float range too, as
      // "1e400" in a value file: the largest float of its sign.
      if (PyLong_Check(item.ptr()) && PyErr_ExceptionMatches(PyExc_OverflowError)) {
        PyErr_Clear();
        const int negative = PyObject_RichCompareBool(item.ptr(), py::int_(0).ptr(), Py_LT);
        if (negative < 0) throw py::error_already_set();
        // ToSingle then clamps this, so 10**400 ends up as FLT_MAX and -10**400 as -FLT_MAX.
        AddNumber(negative ? -DBL_MAX : DBL_MAX);
        continue;
      }
      throw py::error_already_set();
    }
    AddNumber(value);
  }
  // PyIter_Next returns null both at the end and on an error; only a pending error is raised.
  if (PyErr_Occurred()) throw py::error_already_set();
}

void ChartValuesArgument::AddNumber(double value) {
  // NaN and infinities are refused, and the message gives the zero-based position. Finite values
  // beyond the float range are clamped instead.
  if (!std::isfinite(value)) {
    throw py::value_error("values must be finite numbers; value " +
                          std::to_string(numbers_.size()) + " is " +
                          py::str(py::float_(value)).cast<std::string>());
  }
  numbers_.push_back(ToSingle(value));
}

// Compares device and inode, so the same file reached by another path still matches. The result is
// false for non-file values or when either stat fails, as with a target that does not exist yet.
bool ChartValuesArgument::IsSourceFile(const std::string& target) const {
  struct stat source;
  struct stat chart;
  return kind_ == Kind::kFile && stat(path_.c_str(), &source) == 0 &&
         stat(target.c_str(), &chart) == 0 && source.st_dev == chart.st_dev &&
         source.st_ino == chart.st_ino;
}

korvel::ChartValues ChartValuesArgument::Read() const {
  switch (kind_) {
    case Kind::kFile:
      // The file is opened here, at each Read, not when the argument is built.
      return korvel::ChartValues::FromFile(path_.c_str());
    case Kind::kText:
      return korvel::ChartValues::FromText(static_cast<const char*>(text_->buf),
                                           static_cast<std::size_t>(text_->len));
    case Kind::kNumbers:
      break;
  }
  return korvel::ChartValues::FromFloats(numbers_.data(), numbers_.size());
}

}  // namespace korvel_python
