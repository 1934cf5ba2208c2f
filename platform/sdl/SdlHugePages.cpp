#include "SdlHugePages.h"

#include <sys/mman.h>

#include "common/uArrayMemory.h"

namespace qx::sdl {

namespace {

// The huge page of x86-64 and of arm64 with 4 KiB pages. With another
// size the advice covers fewer extents or none, and costs nothing.
constexpr size_t kHugePageBytes = size_t{2} * 1024 * 1024;

void AdviseHugePages(void* data, size_t bytes) {
  const THugePageExtents extents = WholeHugePages(reinterpret_cast<uintptr_t>(data), bytes, kHugePageBytes);
  if (extents.End == extents.Begin) return;
  // A refusal (no transparent huge pages in this kernel) leaves the
  // memory as it was: the advice is only a hint.
  madvise(reinterpret_cast<void*>(extents.Begin), extents.End - extents.Begin, MADV_HUGEPAGE);
}

}  // namespace

THugePageExtents WholeHugePages(uintptr_t data, size_t bytes, size_t hugePage) {
  if (hugePage == 0 || bytes > UINTPTR_MAX - data || data > UINTPTR_MAX - (hugePage - 1)) return {};
  const uintptr_t mask = ~(uintptr_t{hugePage} - 1);
  const uintptr_t begin = (data + hugePage - 1) & mask;
  const uintptr_t end = (data + bytes) & mask;
  if (end <= begin) return {};
  return {begin, end};
}

void AdviseHugePagesForLargeArrays() { SetLargeArrayAdvice(&AdviseHugePages); }

}  // namespace qx::sdl
