#pragma once
// Compiled into a test program (add common/AllocationProbe.cpp to its
// sources), replaces the program's operator new and delete, so that a test
// can see the largest request made since it reset the count and the most
// memory held at once, and refuse requests above a limit.

#include <cstddef>

namespace qx::test {

void ResetLargestAllocation();
size_t LargestAllocation();

// The most bytes held by operator new at once since the reset, and the
// bytes held now: a test takes AllocationInUse() before the work and
// compares AllocationPeak() with it after.
void ResetAllocationPeak();
size_t AllocationPeak();
size_t AllocationInUse();

// Refuses every allocation above the limit while it lives.
class TAllocationLimit {
 public:
  explicit TAllocationLimit(size_t limit);
  ~TAllocationLimit();
  TAllocationLimit(const TAllocationLimit&) = delete;
  TAllocationLimit& operator=(const TAllocationLimit&) = delete;
};

}  // namespace qx::test
