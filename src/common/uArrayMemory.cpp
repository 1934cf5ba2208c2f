#include "common/uArrayMemory.h"

#include <atomic>
#include <cstdint>

namespace qx {

namespace {

std::atomic<TLargeArrayAdvice> InstalledAdvice{nullptr};
std::atomic<uint32_t> PlacedArrays{0};

constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kLine = 64;
constexpr uint32_t kPlaces = 7;

}  // namespace

void SetLargeArrayAdvice(TLargeArrayAdvice advice) { InstalledAdvice.store(advice, std::memory_order_release); }

void AdviseLargeArray(void* data, size_t bytes) noexcept {
  if (bytes < kLargeArrayBytes) return;
  const TLargeArrayAdvice advice = InstalledAdvice.load(std::memory_order_acquire);
  if (advice != nullptr) advice(data, bytes);
}

void* PlacedStart(void* data) noexcept {
  const uint32_t place = PlacedArrays.fetch_add(1, std::memory_order_relaxed) % kPlaces;
  const auto address = reinterpret_cast<uintptr_t>(data);
  const uintptr_t page = (address + kPage - 1) & ~(kPage - 1);
  const uintptr_t start = page + kLine * (1 + place);
  static_assert(kPage - 1 + kLine * kPlaces <= kPlacementSlack, "the slack holds every placement");
  return static_cast<char*>(data) + (start - address);
}

}  // namespace qx
