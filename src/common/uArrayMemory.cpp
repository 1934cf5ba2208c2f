#include "common/uArrayMemory.h"

#include <atomic>

namespace qx {

namespace {

std::atomic<TLargeArrayAdvice> InstalledAdvice{nullptr};

}  // namespace

void SetLargeArrayAdvice(TLargeArrayAdvice advice) { InstalledAdvice.store(advice, std::memory_order_release); }

void AdviseLargeArray(void* data, size_t bytes) noexcept {
  if (bytes < kLargeArrayBytes) return;
  const TLargeArrayAdvice advice = InstalledAdvice.load(std::memory_order_acquire);
  if (advice != nullptr) advice(data, bytes);
}

}  // namespace qx
