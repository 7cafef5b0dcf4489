// SPDX-License-Identifier: MIT
//
// Makes the library's memory requests fail on demand. The test programs
// replace the two non-throwing allocations, of arrays (new (std::nothrow)
// T[n]: the reader's and writers' row blocks, colour tables, the palette
// search, the rescale tables and the chart canvas) and of raw storage
// (::operator new(size, std::nothrow): RasterImage's pixel store). While a
// FailLargeAllocations lives, each such request of at least `from` bytes
// gets no memory.
//
// The throwing allocation is not replaced: the byte vectors that
// EncodeBmp, EncodePng and the chart encoders fill, and the standard
// containers generally, still get their memory.
#ifndef KORVELGRAPHLINE_TESTS_SUPPORT_FAILING_ALLOCATION_H_
#define KORVELGRAPHLINE_TESTS_SUPPORT_FAILING_ALLOCATION_H_

#include <cstddef>

namespace korvel {
namespace testing {

class FailLargeAllocations {
 public:
  explicit FailLargeAllocations(std::size_t from);
  ~FailLargeAllocations();
  FailLargeAllocations(const FailLargeAllocations&) = delete;
  FailLargeAllocations& operator=(const FailLargeAllocations&) = delete;
};

}  // namespace testing
}  // namespace korvel

#endif  // KORVELGRAPHLINE_TESTS_SUPPORT_FAILING_ALLOCATION_H_
