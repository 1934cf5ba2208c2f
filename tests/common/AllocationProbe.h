#pragma once
// Compiled into a test program (add common/AllocationProbe.cpp to its
// sources), replaces the program's operator new and delete, so that a test
// can see the largest request made since it reset the count, and refuse
// requests above a limit.

#include <cstddef>

namespace qx::test {

void ResetLargestAllocation();
size_t LargestAllocation();

// Refuses every allocation above the limit while it lives.
class TAllocationLimit {
 public:
  explicit TAllocationLimit(size_t limit);
  ~TAllocationLimit();
  TAllocationLimit(const TAllocationLimit&) = delete;
  TAllocationLimit& operator=(const TAllocationLimit&) = delete;
};

}  // namespace qx::test
