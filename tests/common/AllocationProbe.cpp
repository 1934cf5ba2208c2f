#include "common/AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

// The replacements live in a translation unit of their own, so the
// optimiser never inlines them into their callers (where GCC 12 would pair
// an inlined free() with a not inlined operator new and warn).

namespace {
std::atomic<size_t> gLargestRequest{0};
std::atomic<size_t> gRefuseAbove{std::numeric_limits<size_t>::max()};

void* Allocate(size_t size) {
  if (size > gRefuseAbove.load()) return nullptr;
  size_t largest = gLargestRequest.load();
  while (size > largest && !gLargestRequest.compare_exchange_weak(largest, size)) {
  }
  return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

void* operator new(size_t size) {
  if (void* memory = Allocate(size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace qx::test {

void ResetLargestAllocation() { gLargestRequest = 0; }
size_t LargestAllocation() { return gLargestRequest.load(); }

TAllocationLimit::TAllocationLimit(size_t limit) { gRefuseAbove = limit; }
TAllocationLimit::~TAllocationLimit() { gRefuseAbove = std::numeric_limits<size_t>::max(); }

}  // namespace qx::test
