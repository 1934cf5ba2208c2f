#pragma once
// Asks Linux to back the frame's large arrays (the stretched picture, the
// region map) with transparent huge pages where the system grants them on
// request ("madvise" in /sys/kernel/mm/transparent_hugepage/enabled). The
// renderer reads rows thousands of bytes apart; with 4 KiB pages nearly
// every row costs a walk through the page tables. Where the system says no,
// nothing changes.

#include <cstddef>
#include <cstdint>

namespace qx::sdl {

// The part of [data, data + bytes) made of whole hugePage-aligned extents;
// Begin == End when there is none.
struct THugePageExtents {
  uintptr_t Begin = 0;
  uintptr_t End = 0;
};
THugePageExtents WholeHugePages(uintptr_t data, size_t bytes, size_t hugePage);

// Installs the advice for every large array made from now on.
void AdviseHugePagesForLargeArrays();

}  // namespace qx::sdl
