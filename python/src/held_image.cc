// SPDX-License-Identifier: MIT

#include "held_image.h"

namespace py = pybind11;

namespace korvel_python {
namespace {

// Relaxed ordering is enough here. A thread always reads back its own earlier store to owner, and
// another thread's id can never equal the calling thread's.
void RefuseOwnThread(const HeldImage& image) {
  if (image.owner.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
    throw std::runtime_error("the image is used from inside one of its own operations");
  }
}

}  // namespace

// Refusing before locking matters: a thread calling lock on a mutex it already holds would wait
// for itself. A free lock is taken at once, keeping the GIL; only waiting for another holder gives
// the GIL up.
ImageLock::ImageLock(HeldImage& first, HeldImage& second)
    : first_(first), second_(&first == &second ? nullptr : &second) {
  RefuseOwnThread(first_);
  if (second_ == nullptr) {
    if (!first_.mutex.try_lock()) {
      py::gil_scoped_release release;
      first_.mutex.lock();
    }
  } else {
    RefuseOwnThread(*second_);
    // std::try_lock returns -1 only when it took both locks. Otherwise it has already let go of
    // any lock it took, so std::lock may then wait for the pair.
    if (std::try_lock(first_.mutex, second_->mutex) != -1) {
      py::gil_scoped_release release;
      std::lock(first_.mutex, second_->mutex);  // in an order that cannot deadlock
    }
    second_->owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }
  first_.owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

ImageLock::~ImageLock() {
  // owner is cleared before unlocking. After the unlock another thread may lock and store its own
  // id, and a later clear would wipe that id.
  first_.owner.store(std::thread::id(), std::memory_order_relaxed);
  first_.mutex.unlock();
  if (second_ != nullptr) {
    second_->owner.store(std::thread::id(), std::memory_order_relaxed);
    second_->mutex.unlock();
  }
}

}  // namespace korvel_python
