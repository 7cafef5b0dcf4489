// SPDX-License-Identifier: MIT

#include "support/failing_allocation.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace korvel {
namespace testing {
namespace {

constexpr std::size_t kNoLimit = ~std::size_t{0};
std::atomic<std::size_t> failFrom{kNoLimit};

using NothrowAllocation = void* (*)(std::size_t, const std::nothrow_t&) noexcept;

// The allocation this program would have without the replacements below:
// the C++ runtime's, or a sanitizer's. Forwarding to it keeps its results
// exactly, the null result for a size no machine can give included; going
// through the throwing form instead ends the process under
// AddressSanitizer, which cannot return null from it.
NothrowAllocation Standard(const char* symbol) {
  void* found = dlsym(RTLD_NEXT, symbol);
  if (found == nullptr) std::abort();  // the test program cannot run as built
  return reinterpret_cast<NothrowAllocation>(found);
}

}  // namespace

FailLargeAllocations::FailLargeAllocations(std::size_t from) { failFrom = from; }
FailLargeAllocations::~FailLargeAllocations() { failFrom = kNoLimit; }

}  // namespace testing
}  // namespace korvel

// Requests at or above the limit get no memory; the others go to the
// standard allocation, and their memory is released by the standard
// operator delete[] and operator delete.
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  static const korvel::testing::NothrowAllocation standard =
      korvel::testing::Standard("_ZnamRKSt9nothrow_t");
  return size >= korvel::testing::failFrom ? nullptr : standard(size, tag);
}

void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
  static const korvel::testing::NothrowAllocation standard =
      korvel::testing::Standard("_ZnwmRKSt9nothrow_t");
  return size >= korvel::testing::failFrom ? nullptr : standard(size, tag);
}
