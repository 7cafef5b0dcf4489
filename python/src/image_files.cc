// SPDX-License-Identifier: MIT

#include "image_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "charts.h"
#include "errors.h"
#include "formats.h"
#include "korvelgraphline/bmp_codec.h"
#include "korvelgraphline/file_formats.h"

#if KORVEL_HAS_PNG
#include "korvelgraphline/png.h"
#endif

namespace py = pybind11;

namespace korvel_python {
namespace {

// How a load or save ended. Worked out while the GIL is free and raised
// once it is held again.
struct Outcome {
  enum Kind { kOk, kSystemError, kNoMemory, kRefused, kTooLarge } kind = kOk;
  int error = 0;         // kSystemError: the errno value
  const char* why = "";  // kRefused, kTooLarge: what was wrong
};

Outcome SystemError(int error) {
  if (error == ENOMEM) return Outcome{Outcome::kNoMemory, error, ""};
  return Outcome{Outcome::kSystemError, error != 0 ? error : EIO, ""};
}

[[noreturn]] void Raise(const Outcome& outcome, py::handle name) {
  switch (outcome.kind) {
    case Outcome::kSystemError:
      RaiseOsError(outcome.error, name);
    case Outcome::kNoMemory:
      PyErr_SetString(PyExc_MemoryError, "no memory for the image's pixels or file");
      throw py::error_already_set();
    default:
      break;
  }
  std::string message = outcome.why;
  if (!name.is_none()) message = py::repr(name).cast<std::string>() + ": " + message;
  throw py::value_error(message);
}

// Enough of a file's start to tell its format.
constexpr std::size_t kPrefixBytes = korvel::kPngSignatureBytes;

// The format a file's first bytes announce, or false for neither.
bool FormatOfPrefix(const std::uint8_t* bytes, std::size_t length, FileFormat* format) {
  if (korvel::BeginsLikeBmp(bytes, length)) {
    *format = FileFormat::kBmp;
    return true;
  }
  if (korvel::BeginsLikePng(bytes, length)) {
    *format = FileFormat::kPng;
    return true;
  }
  return false;
}

// The format to decode with: the one asked for, or the one the first bytes
// announce. False, with outcome set, when neither says.
bool DecideFormat(const FileFormat* asked, const std::uint8_t* prefix, std::size_t length,
                  FileFormat* format, Outcome* outcome) {
  if (asked != nullptr) {
    *format = *asked;
    return true;
  }
  if (!FormatOfPrefix(prefix, length, format)) {
    *outcome = Outcome{Outcome::kRefused, 0, "neither a BMP nor a PNG file"};
    return false;
  }
  if (*format == FileFormat::kPng && !kHasPng) {
    *outcome = Outcome{Outcome::kRefused, 0, "a PNG file, and this build reads BMP only"};
    return false;
  }
  return true;
}

// The answer of LoadBmp or DecodeBmp, which say only accepted or not: a
// refused allocation shows in errno (the allocator sets ENOMEM), anything
// else is the file's content.
Outcome BmpLoadOutcome(bool accepted, int error) {
  if (accepted) return Outcome{};
  if (error == ENOMEM) return SystemError(ENOMEM);
  return Outcome{Outcome::kRefused, 0,
                 "not a BMP file this library reads (compressed or top-down rows, an unknown "
                 "depth, more than 2^28 pixels, or damaged headers)"};
}

Outcome LoadBmpFrom(const char* path, korvel::RasterImage& image) {
  errno = 0;
  const bool accepted = image.LoadBmp(path);
  return BmpLoadOutcome(accepted, errno);
}

Outcome DecodeBmpFrom(const std::uint8_t* bytes, std::size_t length, korvel::RasterImage& image) {
  errno = 0;
  const bool accepted = korvel::DecodeBmp(bytes, length, image);
  return BmpLoadOutcome(accepted, errno);
}

// A BMP header states the file's size in 32 bits.
bool TooLargeForBmp(const korvel::RasterImage& image) {
  return korvel::EncodedBmpSize(image) > UINT32_MAX;
}

const Outcome kTooLargeForBmp = {Outcome::kTooLarge, 0, "too large for a BMP file (4 GiB at most)"};

#if KORVEL_HAS_PNG
Outcome PngOutcome(const korvel::PngResult& result) {
  switch (result.status) {
    case korvel::PngStatus::kOk:
      return Outcome{};
    case korvel::PngStatus::kCannotOpen:
    case korvel::PngStatus::kCannotRead:
    case korvel::PngStatus::kCannotWrite:
      return SystemError(result.errorNumber);
    case korvel::PngStatus::kNoMemory:
      return SystemError(ENOMEM);
    case korvel::PngStatus::kTooLarge:
      return Outcome{Outcome::kTooLarge, 0, korvel::PngStatusText(result.status)};
    default:
      break;
  }
  return Outcome{Outcome::kRefused, 0, korvel::PngStatusText(result.status)};
}
#endif

// What LoadFromPath learns before decoding: the first bytes of a regular
// file, which is then decoded from its path, or the whole content of
// anything else (a pipe, a FIFO, /dev/stdin), which can be read only once.
struct Opened {
  int error = 0;  // errno value of a failure
  bool regular = false;
  std::uint8_t prefix[kPrefixBytes] = {};
  std::size_t prefixLength = 0;
  std::vector<std::uint8_t> content;
};

// read() that goes on after an interruption.
ssize_t ReadSome(int descriptor, std::uint8_t* out, std::size_t length) {
  ssize_t got;
  do {
    got = read(descriptor, out, length);
  } while (got < 0 && errno == EINTR);
  return got;
}

int ReadAll(int descriptor, std::vector<std::uint8_t>& content) {
  constexpr std::size_t kChunk = std::size_t{1} << 16;
  for (;;) {
    const std::size_t used = content.size();
    try {
      content.resize(used + kChunk);
    } catch (const std::bad_alloc&) {
      return ENOMEM;
    }
    const ssize_t got = ReadSome(descriptor, content.data() + used, kChunk);
    if (got < 0) return errno;
    content.resize(used + static_cast<std::size_t>(got));
    if (got == 0) return 0;
  }
}

// Opens path for reading (a directory fails here, with EISDIR).
Opened OpenForLoading(const char* path) {
  Opened opened;
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    opened.error = errno;
    return opened;
  }
  struct stat status;
  if (fstat(descriptor, &status) != 0) {
    opened.error = errno;
  } else if (S_ISREG(status.st_mode)) {
    opened.regular = true;
    const ssize_t got = ReadSome(descriptor, opened.prefix, kPrefixBytes);
    if (got < 0) opened.error = errno;
    opened.prefixLength = got > 0 ? static_cast<std::size_t>(got) : 0;
  } else {
    opened.error = ReadAll(descriptor, opened.content);
  }
  close(descriptor);
  return opened;
}

Outcome LoadFromBytes(const std::uint8_t* bytes, std::size_t length, const FileFormat* asked,
                      korvel::RasterImage& image);

Outcome LoadFromPath(const char* path, const FileFormat* asked, korvel::RasterImage& image) {
  const Opened opened = OpenForLoading(path);
  if (opened.error != 0) return SystemError(opened.error);
  if (!opened.regular) {
    return LoadFromBytes(opened.content.data(), opened.content.size(), asked, image);
  }
  FileFormat format;
  Outcome outcome;
  if (!DecideFormat(asked, opened.prefix, opened.prefixLength, &format, &outcome)) {
    return outcome;
  }
#if KORVEL_HAS_PNG
  if (format == FileFormat::kPng) return PngOutcome(korvel::LoadPng(path, image));
#endif
  return LoadBmpFrom(path, image);
}

Outcome LoadFromBytes(const std::uint8_t* bytes, std::size_t length, const FileFormat* asked,
                      korvel::RasterImage& image) {
  FileFormat format;
  Outcome outcome;
  if (!DecideFormat(asked, bytes, length, &format, &outcome)) return outcome;
#if KORVEL_HAS_PNG
  if (format == FileFormat::kPng) return PngOutcome(korvel::DecodePng(bytes, length, image));
#endif
  return DecodeBmpFrom(bytes, length, image);
}

// SaveBmp's answer. It says only written or not; the cause of a failure is
// in errno: the file's own error, or ENOMEM from the allocator.
Outcome SaveBmpTo(const char* path, korvel::RasterImage& image) {
  if (TooLargeForBmp(image)) return kTooLargeForBmp;
  errno = 0;
  if (image.SaveBmp(path)) return Outcome{};
  return SystemError(errno);
}

bool IsPath(py::handle source) {
  return PyUnicode_Check(source.ptr()) || PyObject_HasAttrString(source.ptr(), "__fspath__");
}

}  // namespace

std::unique_ptr<HeldImage> LoadImage(py::handle source, py::handle format) {
  FileFormat asked = FileFormat::kBmp;
  const bool formatGiven = !format.is_none();
  if (formatGiven) asked = ChooseFormat(format, py::none());
  auto held = std::make_unique<HeldImage>();
  Outcome outcome;
  py::object name = py::none();
  if (IsPath(source)) {
    const std::string path = EncodePath(source);
    name = PathForMessages(source);
    py::gil_scoped_release release;
    outcome = LoadFromPath(path.c_str(), formatGiven ? &asked : nullptr, held->image);
  } else if (PyObject_CheckBuffer(source.ptr())) {
    Py_buffer view;
    if (PyObject_GetBuffer(source.ptr(), &view, PyBUF_SIMPLE) != 0) throw py::error_already_set();
    {
      py::gil_scoped_release release;
      outcome = LoadFromBytes(static_cast<const std::uint8_t*>(view.buf),
                              static_cast<std::size_t>(view.len), formatGiven ? &asked : nullptr,
                              held->image);
    }
    PyBuffer_Release(&view);
  } else {
    throw py::type_error(std::string("source must be a path or the bytes of a file; got ") +
                         Py_TYPE(source.ptr())->tp_name);
  }
  if (outcome.kind != Outcome::kOk) Raise(outcome, name);
  return held;
}

py::object SaveImage(HeldImage& held, py::handle path, py::handle format) {
  const FileFormat fileFormat = ChooseFormat(format, path);
  Outcome outcome;
  if (!path.is_none()) {
    const std::string target = EncodePath(path);
    const py::object name = PathForMessages(path);
    {
      ImageLock lock(held);
      py::gil_scoped_release release;
#if KORVEL_HAS_PNG
      if (fileFormat == FileFormat::kPng) {
        outcome = PngOutcome(korvel::SavePng(held.image, target.c_str()));
      } else
#endif
      {
        outcome = SaveBmpTo(target.c_str(), held.image);
      }
    }
    if (outcome.kind != Outcome::kOk) Raise(outcome, name);
    return py::none();
  }
#if KORVEL_HAS_PNG
  if (fileFormat == FileFormat::kPng) {
    std::vector<std::uint8_t> bytes;
    {
      ImageLock lock(held);
      py::gil_scoped_release release;
      outcome = PngOutcome(korvel::EncodePng(held.image, bytes));
    }
    if (outcome.kind != Outcome::kOk) Raise(outcome, py::none());
    return BytesOf(bytes);
  }
#endif
  // BMP: encoded straight into the bytes object, whose size is known first.
  py::object bytes;
  {
    ImageLock lock(held);
    if (TooLargeForBmp(held.image)) {
      outcome = kTooLargeForBmp;
    } else {
      const std::size_t size = static_cast<std::size_t>(korvel::EncodedBmpSize(held.image));
      // A bytes object is not tracked by the garbage collector: making one
      // runs no Python code while the lock is held.
      PyObject* made = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size));
      if (made == nullptr) throw py::error_already_set();
      bytes = py::reinterpret_steal<py::object>(made);
      py::gil_scoped_release release;
      korvel::EncodeBmp(held.image, reinterpret_cast<std::uint8_t*>(PyBytes_AS_STRING(made)), size);
    }
  }
  if (outcome.kind != Outcome::kOk) Raise(outcome, py::none());
  return bytes;
}

}  // namespace korvel_python
