// SPDX-License-Identifier: MIT
//
// A RasterImage as the module holds it, and the lock that lets Python
// threads use images while operations run without the GIL.
#ifndef KORVELGRAPHLINE_PYTHON_HELD_IMAGE_H_
#define KORVELGRAPHLINE_PYTHON_HELD_IMAGE_H_

#include <pybind11/pybind11.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "korvelgraphline/raster_image.h"

namespace korvel_python {

struct HeldImage {
  HeldImage() = default;
  // A copy of source (RasterImage's copy: depth, size, table, pixels).
  explicit HeldImage(korvel::RasterImage& source) : image(source) {}

  korvel::RasterImage image;
  // Held by every operation on the image (ImageLock): an image belongs to
  // one thread at a time, also while an operation runs without the GIL.
  std::mutex mutex;
  // The thread holding mutex, so that a use of the image from inside one
  // of its own operations (a finalizer run by the garbage collector, say)
  // is refused instead of waiting for itself.
  std::atomic<std::thread::id> owner{};
  // Buffers exported (NumPy arrays, memoryviews) and not yet released.
  // While there are any, the pixel store must stay where it is: operations
  // that would replace it refuse. Changed only with the GIL held.
  Py_ssize_t views = 0;
  // Shape and strides of the exported buffers, which all describe the
  // same store.
  Py_ssize_t shape[3] = {};
  Py_ssize_t strides[3] = {};
};

// Locks one image, or two for a copy between them (once if they are the
// same), for the life of the object. Taken with the GIL held: a free lock
// is taken at once; a lock another thread holds is waited for without the
// GIL, so that the thread holding it can take the GIL back and finish.
// A thread that already holds the lock of one of the images gets
// RuntimeError. Python objects are made after the lock is given back where
// that is easy, so that the garbage collector seldom runs meanwhile.
class ImageLock {
 public:
  explicit ImageLock(HeldImage& image) : ImageLock(image, image) {}
  ImageLock(HeldImage& first, HeldImage& second);
  ~ImageLock();
  ImageLock(const ImageLock&) = delete;
  ImageLock& operator=(const ImageLock&) = delete;

 private:
  HeldImage& first_;
  HeldImage* second_;  // null when both are one image
};

}  // namespace korvel_python

#endif  // KORVELGRAPHLINE_PYTHON_HELD_IMAGE_H_
