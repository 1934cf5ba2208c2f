#include "common/AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

// The replacements live in a translation unit of their own, so the
// optimiser never inlines them into their callers (where GCC 12 would pair
// an inlined free() with a not inlined operator new and warn).

namespace {
std::atomic<size_t> gLargestRequest{0};
std::atomic<size_t> gRefuseAbove{std::numeric_limits<size_t>::max()};
std::atomic<size_t> gInUse{0};
std::atomic<size_t> gPeakInUse{0};

// Each block carries its size in front of it, so that a delete knows how
// much is given back; the header keeps the block aligned as malloc's are.
constexpr size_t kHeader = alignof(std::max_align_t);

void* Allocate(size_t size) {
  if (size > gRefuseAbove.load()) return nullptr;
  size_t largest = gLargestRequest.load();
  while (size > largest && !gLargestRequest.compare_exchange_weak(largest, size)) {
  }
  if (size > std::numeric_limits<size_t>::max() - kHeader) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  const size_t inUse = gInUse.fetch_add(size) + size;
  size_t peak = gPeakInUse.load();
  while (inUse > peak && !gPeakInUse.compare_exchange_weak(peak, inUse)) {
  }
  return block + kHeader;
}

void Release(void* memory) {
  if (memory == nullptr) return;
  auto* block = static_cast<unsigned char*>(memory) - kHeader;
  size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  gInUse.fetch_sub(size);
  std::free(block);
}
}  // namespace

void* operator new(size_t size) {
  if (void* memory = Allocate(size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* memory) noexcept { Release(memory); }
void operator delete[](void* memory) noexcept { Release(memory); }
void operator delete(void* memory, size_t) noexcept { Release(memory); }
void operator delete[](void* memory, size_t) noexcept { Release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { Release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { Release(memory); }

namespace qx::test {

void ResetLargestAllocation() { gLargestRequest = 0; }
size_t LargestAllocation() { return gLargestRequest.load(); }

void ResetAllocationPeak() { gPeakInUse = gInUse.load(); }
size_t AllocationPeak() {
  const size_t peak = gPeakInUse.load();
  const size_t now = gInUse.load();
  return peak > now ? peak : now;
}
size_t AllocationInUse() { return gInUse.load(); }

TAllocationLimit::TAllocationLimit(size_t limit) { gRefuseAbove = limit; }
TAllocationLimit::~TAllocationLimit() { gRefuseAbove = std::numeric_limits<size_t>::max(); }

}  // namespace qx::test
