// SPDX-License-Identifier: MIT

#include "image_binding.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "held_image.h"
#include "image_docs.h"
#include "image_files.h"
#include "korvelgraphline/palette.h"
#include "korvelgraphline/pixel_copy.h"
#include "korvelgraphline/rescale.h"

#include <pybind11/stl.h>

namespace py = pybind11;

namespace korvel_python {
namespace {

using korvel::ColorQuad;
using korvel::RasterImage;

// Colours are (blue, green, red, alpha) tuples: the order of the bytes in
// the pixel store and in the last axis of a view of it.
ColorQuad ColorFrom(py::handle color) {
  // A str is a sequence, but it is refused so that a text is never read as channels.
  if (!PySequence_Check(color.ptr()) || PyUnicode_Check(color.ptr())) {
    throw py::type_error("a colour is a (blue, green, red) or (blue, green, red, alpha) tuple");
  }
  const py::sequence channels = py::reinterpret_borrow<py::sequence>(color);
  const std::size_t count = channels.size();
  if (count != 3 && count != 4) {
    throw py::value_error("a colour has 3 or 4 channels (blue, green, red[, alpha]); got " +
                          std::to_string(count));
  }
  // A three-channel colour gets alpha 0: (255, 0, 0) becomes blue 255, green 0, red 0, alpha 0.
  std::uint8_t bytes[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < count; ++i) {
    // PyNumber_Index accepts ints and objects with __index__, such as NumPy integers. A float
    // raises TypeError here.
    PyObject* index = PyNumber_Index(channels[i].ptr());
    if (index == nullptr) throw py::error_already_set();
    const long value = PyLong_AsLong(index);
    Py_DECREF(index);
    // An int beyond a C long makes PyLong_AsLong return -1 with OverflowError set, and that error
    // is raised as it is.
    if (value == -1 && PyErr_Occurred()) throw py::error_already_set();
    if (value < 0 || value > 255) {
      throw py::value_error("colour channels are 0 to 255; got " + std::to_string(value));
    }
    bytes[i] = static_cast<std::uint8_t>(value);
  }
  return ColorQuad{bytes[0], bytes[1], bytes[2], bytes[3]};
}

py::tuple ColorTuple(const ColorQuad& color) {
  return py::make_tuple(color.blue, color.green, color.red, color.alpha);
}

// These are the only depths that NewImage and ChangeDepth pass on to the library.
bool IsDepth(int depth) {
  return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

[[noreturn]] void RaiseNoMemory(const char* what) {
  PyErr_SetString(PyExc_MemoryError, what);
  throw py::error_already_set();
}

// Operations that replace the pixel store refuse while views of it exist,
// as bytearray refuses to be resized while it is exported.
void RefuseWhileViewed(const HeldImage& held, const char* operation) {
  // views counts buffers handed out by GetPixelBuffer and not yet given back through
  // ReleasePixelBuffer.
  if (held.views == 0) return;
  PyErr_Format(PyExc_BufferError,
               "cannot %s an image while %zd view(s) of its pixels exist (NumPy arrays, "
               "memoryviews); release them first",
               operation, held.views);
  throw py::error_already_set();
}

// Arguments are checked before anything is allocated. The allocation runs without the GIL because
// the new image is not yet visible to any other thread. Because of &&, SetDimensions is skipped
// when ChangeBitDepth fails.
std::unique_ptr<HeldImage> NewImage(int width, int height, int depth) {
  if (!IsDepth(depth)) throw py::value_error("depth must be 1, 4, 8, 16, 24 or 32");
  if (width < 1 || height < 1) throw py::value_error("width and height must be at least 1");
  auto held = std::make_unique<HeldImage>();
  bool ok;
  {
    py::gil_scoped_release release;
    ok = held->image.ChangeBitDepth(depth) && held->image.SetDimensions(width, height);
  }
  if (!ok) RaiseNoMemory("no memory for the image's pixels");
  return held;
}

// The source stays locked while it is copied without the GIL, so no other thread can resize or
// rescale it halfway through.
std::unique_ptr<HeldImage> CopyImage(HeldImage& source) {
  std::unique_ptr<HeldImage> copy;
  {
    ImageLock lock(source);
    py::gil_scoped_release release;
    copy = std::make_unique<HeldImage>(source.image);
  }
  // Without memory, the copy is left a new 1 x 1 image.
  const RasterImage& from = source.image;
  const RasterImage& to = copy->image;
  // The HeldImage constructor reports no result, so a failed copy is recognised only by its size
  // or depth differing from the source's.
  if (to.Width() != from.Width() || to.Height() != from.Height() ||
      to.BitDepth() != from.BitDepth()) {
    RaiseNoMemory("no memory for the copy");
  }
  return copy;
}

// The view check happens under the lock with the GIL held. A new view needs the same lock, so no
// view can appear while the store is replaced without the GIL.
void SetDimensions(HeldImage& held, int width, int height) {
  if (width < 1 || height < 1) throw py::value_error("width and height must be at least 1");
  bool ok;
  {
    ImageLock lock(held);
    RefuseWhileViewed(held, "resize");
    py::gil_scoped_release release;
    ok = held.image.SetDimensions(width, height);
  }
  if (!ok) RaiseNoMemory("no memory for the image's pixels");
}

void Rescale(HeldImage& held, const std::string& mode, int size) {
  // The mode is one letter of either case. For example, "w" is accepted and passed on to
  // RescaleImage unchanged as 'w'.
  if (mode.size() != 1 || std::string("PWHFpwhf").find(mode[0]) == std::string::npos) {
    throw py::value_error(
        "mode must be 'P' (percent), 'W' (width), 'H' (height) or 'F' "
        "(longer side); got '" +
        mode + "'");
  }
  bool ok;
  {
    ImageLock lock(held);
    RefuseWhileViewed(held, "rescale");
    py::gil_scoped_release release;
    ok = korvel::RescaleImage(held.image, mode[0], size);
  }
  // With a known mode, only a size beyond an int or beyond memory fails.
  if (!ok) RaiseNoMemory("the new size cannot be represented or its pixels cannot be had");
}

void ChangeDepth(HeldImage& held, int depth) {
  if (!IsDepth(depth)) throw py::value_error("depth must be 1, 4, 8, 16, 24 or 32");
  bool ok;
  {
    ImageLock lock(held);
    // The depth change runs with the GIL held and no view check. A false result is reported as
    // missing memory for the colour table.
    ok = held.image.ChangeBitDepth(depth);
  }
  if (!ok) RaiseNoMemory("no memory for the colour table");
}

[[noreturn]] void RaiseNoTable(const HeldImage& held) {
  throw py::value_error("a " + std::to_string(held.image.BitDepth()) +
                        "-bit image has no colour table (only 1, 4 and 8 bits have one)");
}

// Only the palette depths 1, 4 and 8 have a table. The check is made on the image's current depth.
bool HasTable(const RasterImage& image) {
  const int depth = image.BitDepth();
  return depth == 1 || depth == 4 || depth == 8;
}

// Must be called under the image's lock, since both the depth and ColorCount can change. For
// example, with ColorCount 16, index 16 raises IndexError naming 0..15.
void CheckTableIndex(const HeldImage& held, int index) {
  if (!HasTable(held.image)) RaiseNoTable(held);
  if (index < 0 || index >= held.image.ColorCount()) {
    throw py::index_error("colour table index " + std::to_string(index) + " is outside 0.." +
                          std::to_string(held.image.ColorCount() - 1));
  }
}

// --- The buffer protocol: a view of the pixel store as it is. ---

int GetPixelBuffer(PyObject* self, Py_buffer* view, int flags) {
  // obj is set to null first, so a failed request leaves no object for Python to release.
  view->obj = nullptr;
  try {
    HeldImage& held = py::cast<HeldImage&>(py::handle(self));
    ImageLock lock(held);
    const RasterImage& image = held.image;
    const Py_ssize_t width = image.Width();
    const Py_ssize_t height = image.Height();
    // shape and strides live in the HeldImage, not on the stack, because the view points at them
    // for its whole life. Every view shares them, which holds only because the store cannot change
    // while views exist.
    held.shape[0] = height;
    held.shape[1] = width;
    held.shape[2] = 4;
    // The store runs column by column. Pixel (x, y) starts at byte 4 * (y + x * height), so in an
    // image 2 rows high, pixel (1, 1) starts at byte 12.
    held.strides[0] = 4;           // the next row: the next pixel of a column
    held.strides[1] = 4 * height;  // the next column
    held.strides[2] = 1;           // blue, green, red, alpha
    view->buf = held.image.PixelData();
    view->len = width * height * 4;
    view->itemsize = 1;
    view->readonly = 0;
    view->format = (flags & PyBUF_FORMAT) ? const_cast<char*>("B") : nullptr;
    view->ndim = 3;
    view->shape = held.shape;
    view->strides = held.strides;
    view->suboffsets = nullptr;
    view->internal = &held;
    // Because of the column-by-column layout, a request that asks for C or Fortran contiguity, or
    // gives no strides, fails below unless this layout happens to satisfy it.
    const bool cOrder = PyBuffer_IsContiguous(view, 'C') != 0;
    const bool fortranOrder = PyBuffer_IsContiguous(view, 'F') != 0;
    if (((flags & PyBUF_C_CONTIGUOUS) == PyBUF_C_CONTIGUOUS && !cOrder) ||
        ((flags & PyBUF_F_CONTIGUOUS) == PyBUF_F_CONTIGUOUS && !fortranOrder) ||
        ((flags & PyBUF_ANY_CONTIGUOUS) == PyBUF_ANY_CONTIGUOUS && !cOrder && !fortranOrder) ||
        ((flags & PyBUF_STRIDES) != PyBUF_STRIDES && !cOrder)) {
      PyErr_SetString(PyExc_BufferError,
                      "the pixels are stored column by column: a view of them needs strides "
                      "(numpy.asarray and memoryview ask for them)");
      return -1;
    }
    // This is reached without strides only when the layout passed the C-order check, and a null
    // strides pointer means C order.
    if ((flags & PyBUF_STRIDES) != PyBUF_STRIDES) view->strides = nullptr;
    if ((flags & PyBUF_ND) != PyBUF_ND) {
      // A consumer that asked for no shape sees len plain bytes. It gets here only when the layout
      // is C-ordered.
      view->ndim = 1;  // a plain run of bytes, shape and strides left out
      view->shape = nullptr;
    }
    // The count rises only for a view actually handed out, so each increment is matched by one
    // call to ReleasePixelBuffer.
    ++held.views;
    // The reference keeps the Python object alive, and with it the HeldImage that view->internal
    // points to.
    view->obj = py::handle(self).inc_ref().ptr();  // the view keeps the image
    return 0;
  } catch (py::error_already_set& error) {
    // C++ errors cannot cross into the C buffer protocol. A RuntimeError from ImageLock becomes a
    // BufferError carrying the same message.
    error.restore();
  } catch (const std::exception& error) {
    PyErr_SetString(PyExc_BufferError, error.what());
  }
  return -1;
}

void ReleasePixelBuffer(PyObject*, Py_buffer* view) {
  // Release runs with the GIL held, which keeps the rule that views changes only under the GIL.
  --static_cast<HeldImage*>(view->internal)->views;
}

// This overwrites the buffer slots that py::buffer_protocol() set on the heap type, so views go
// through the two functions above and are counted.
void EnablePixelBuffer(py::handle type) {
  auto* heapType = reinterpret_cast<PyHeapTypeObject*>(type.ptr());
  heapType->as_buffer.bf_getbuffer = GetPixelBuffer;
  heapType->as_buffer.bf_releasebuffer = ReleasePixelBuffer;
}

}  // namespace

void BindRasterImage(py::module_& module) {
  py::class_<HeldImage> image(module, "RasterImage", py::buffer_protocol(), kImageDoc);
  EnablePixelBuffer(image);
  image
      .def(py::init(&NewImage), py::arg("width") = 1, py::arg("height") = 1, py::arg("depth") = 24,
           kInitDoc)
      .def_static("load", &LoadImage, py::arg("source"), py::arg("format") = py::none(), kLoadDoc)
      .def("save", &SaveImage, py::arg("path") = py::none(), py::arg("format") = py::none(),
           kSaveDoc)
      .def_property_readonly(
          "width",
          [](HeldImage& held) {
            // Even a plain read takes the lock, so it never sees an image that another thread is
            // resizing without the GIL.
            ImageLock lock(held);
            return held.image.Width();
          },
          "Columns of pixels.")
      .def_property_readonly(
          "height",
          [](HeldImage& held) {
            ImageLock lock(held);
            return held.image.Height();
          },
          "Rows of pixels.")
      .def_property_readonly(
          "size",
          [](HeldImage& held) {
            // Both values are read under a single lock so they belong to the same state. The tuple
            // is made after unlocking.
            int width, height;
            {
              ImageLock lock(held);
              width = held.image.Width();
              height = held.image.Height();
            }
            return py::make_tuple(width, height);
          },
          "(width, height) in pixels.")
      .def_property_readonly(
          "depth",
          [](HeldImage& held) {
            ImageLock lock(held);
            return held.image.BitDepth();
          },
          "Bits per pixel in a file: 1, 4, 8, 16, 24 or 32 (see change_depth).")
      .def_property_readonly(
          "color_count",
          [](HeldImage& held) {
            ImageLock lock(held);
            return held.image.ColorCount();
          },
          kColorCountDoc)
      .def("change_depth", &ChangeDepth, py::arg("depth"), kChangeDepthDoc)
      .def("set_dimensions", &SetDimensions, py::arg("width"), py::arg("height"), kSetDimensionsDoc)
      .def_property(
          "resolution",
          [](HeldImage& held) {
            int horizontal, vertical;
            {
              ImageLock lock(held);
              horizontal = held.image.HorizontalDpi();
              vertical = held.image.VerticalDpi();
            }
            return py::make_tuple(horizontal, vertical);
          },
          [](HeldImage& held, std::pair<int, int> dpi) {
            // Only DPI can be set. The per-metre values are read separately through
            // pixels_per_metre.
            ImageLock lock(held);
            held.image.SetResolutionDpi(dpi.first, dpi.second);
          },
          kResolutionDoc)
      .def_property_readonly(
          "pixels_per_metre",
          [](HeldImage& held) {
            int horizontal, vertical;
            {
              ImageLock lock(held);
              horizontal = held.image.HorizontalPixelsPerMetre();
              vertical = held.image.VerticalPixelsPerMetre();
            }
            return py::make_tuple(horizontal, vertical);
          },
          kPixelsPerMetreDoc)
      .def(
          "read_pixel",
          [](HeldImage& held, int x, int y) {
            ColorQuad pixel;
            {
              // The pixel is read under the lock, and the tuple is built only after the lock is
              // given back.
              ImageLock lock(held);
              pixel = held.image.ReadPixel(x, y);
            }
            return ColorTuple(pixel);
          },
          py::arg("x"), py::arg("y"), kReadPixelDoc)
      .def(
          "put_pixel",
          [](HeldImage& held, int x, int y, py::handle color) {
            // The colour is parsed before the lock, because ColorFrom may run Python code
            // (__index__). That code could touch this same image and would then be refused.
            const ColorQuad value = ColorFrom(color);
            bool inside;
            {
              ImageLock lock(held);
              inside = held.image.PutPixel(x, y, value);
            }
            // PutPixel's false result for a point outside the image becomes IndexError only after
            // the lock is released.
            if (!inside) {
              throw py::index_error("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                    ") is outside the image");
            }
          },
          py::arg("x"), py::arg("y"), py::arg("color"), kPutPixelDoc)
      .def_property_readonly(
          "palette",
          [](HeldImage& held) -> py::object {
            std::vector<ColorQuad> entries;
            {
              ImageLock lock(held);
              // An image of 16, 24 or 32 bits gives None. For the others, the entries are copied
              // under the lock and the list is built after it.
              if (!HasTable(held.image)) return py::none();
              for (int i = 0; i < held.image.ColorCount(); ++i) {
                entries.push_back(held.image.PaletteEntry(i));
              }
            }
            py::list table;
            for (const ColorQuad& entry : entries) table.append(ColorTuple(entry));
            return std::move(table);
          },
          kPaletteDoc)
      .def(
          "palette_entry",
          [](HeldImage& held, int index) {
            ColorQuad entry;
            {
              ImageLock lock(held);
              // The index is checked under the same lock as the read, so the depth cannot change
              // between the check and the read.
              CheckTableIndex(held, index);
              entry = held.image.PaletteEntry(index);
            }
            return ColorTuple(entry);
          },
          py::arg("index"), kPaletteEntryDoc)
      .def(
          "set_palette_entry",
          [](HeldImage& held, int index, py::handle color) {
            // Parsed before the lock, as for put_pixel.
            const ColorQuad value = ColorFrom(color);
            ImageLock lock(held);
            CheckTableIndex(held, index);
            held.image.SetPaletteEntry(index, value);
          },
          py::arg("index"), py::arg("color"), kSetPaletteEntryDoc)
      .def(
          "fill_standard_palette",
          [](HeldImage& held) {
            ImageLock lock(held);
            // A false result from FillStandardPalette is reported as the image's depth having no
            // table.
            if (!held.image.FillStandardPalette()) RaiseNoTable(held);
          },
          kStandardPaletteDoc)
      .def(
          "make_gray_palette",
          [](HeldImage& held) {
            ImageLock lock(held);
            if (!korvel::MakeGrayscalePalette(held.image)) RaiseNoTable(held);
          },
          kGrayPaletteDoc)
      .def(
          "nearest_palette_index",
          [](HeldImage& held, py::handle color) {
            // Parsed before the lock, as for put_pixel.
            const ColorQuad value = ColorFrom(color);
            ImageLock lock(held);
            return static_cast<int>(held.image.NearestPaletteIndex(value));
          },
          py::arg("color"), kNearestDoc)
      .def("copy", &CopyImage, kCopyDoc)
      .def("__copy__", &CopyImage, "__copy__(self, /)\n--\n\nThe same as copy().")
      .def(
          "__deepcopy__", [](HeldImage& held, py::handle) { return CopyImage(held); },
          py::arg("memo"), "__deepcopy__(self, /, memo)\n--\n\nThe same as copy().")
      .def(
          "copy_pixel",
          [](HeldImage& held, HeldImage& source, int sourceX, int sourceY, int x, int y,
             py::handle key) {
            // A key of None means the plain copy. Any key is parsed before either lock is taken.
            const bool keyed = !key.is_none();
            const ColorQuad keyColor = keyed ? ColorFrom(key) : ColorQuad{};
            // held and source may be the same image, in which case it is locked only once. Two
            // images are locked in an order that cannot deadlock.
            ImageLock lock(held, source);
            if (keyed) {
              korvel::CopyPixelUnlessKey(source.image, sourceX, sourceY, held.image, x, y,
                                         keyColor);
            } else {
              korvel::CopyPixel(source.image, sourceX, sourceY, held.image, x, y);
            }
          },
          py::arg("source"), py::arg("source_x"), py::arg("source_y"), py::arg("x"), py::arg("y"),
          py::arg("key") = py::none(), kCopyPixelDoc)
      .def(
          "copy_block",
          [](HeldImage& held, HeldImage& source, int left, int right, int bottom, int top, int x,
             int y, py::handle key) {
            const bool keyed = !key.is_none();
            const ColorQuad keyColor = keyed ? ColorFrom(key) : ColorQuad{};
            // A block copy runs without the GIL while both images are locked. copy_pixel above
            // keeps the GIL for its single pixel.
            ImageLock lock(held, source);
            py::gil_scoped_release release;
            if (keyed) {
              korvel::CopyPixelBlockUnlessKey(source.image, left, right, bottom, top, held.image, x,
                                              y, keyColor);
            } else {
              korvel::CopyPixelBlock(source.image, left, right, bottom, top, held.image, x, y);
            }
          },
          py::arg("source"), py::arg("left"), py::arg("right"), py::arg("bottom"), py::arg("top"),
          py::arg("x"), py::arg("y"), py::arg("key") = py::none(), kCopyBlockDoc)
      .def("rescale", &Rescale, py::arg("mode"), py::arg("size"), kRescaleDoc)
      .def(
          "__repr__",
          [](HeldImage& held) {
            int width, height, depth;
            {
              ImageLock lock(held);
              width = held.image.Width();
              height = held.image.Height();
              depth = held.image.BitDepth();
            }
            // The values come from one locked read, and the string is built after the lock is
            // released.
            return "<korvelgraphline.RasterImage " + std::to_string(width) + " x " +
                   std::to_string(height) + ", " + std::to_string(depth) + " bits>";
          },
          "__repr__(self, /)\n--\n\nSize and depth, as <korvelgraphline.RasterImage 800 x 600, 24 "
          "bits>.");
}

}  // namespace korvel_python
