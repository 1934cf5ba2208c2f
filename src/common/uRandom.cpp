#include "common/uRandom.h"

#include <chrono>

namespace qx {

namespace {
TClockSeedSource ClockSource;
ISeedSource* InstalledSource = &ClockSource;
}  // namespace

uint32_t TClockSeedSource::NextSeed() {
  const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
  return static_cast<uint32_t>(ticks) ^ static_cast<uint32_t>(static_cast<uint64_t>(ticks) >> 32);
}

int32_t TRandom::Next(int32_t n) {
  State_ = State_ * 134775813u + 1u;
  if (n <= 0) return 0;
  return static_cast<int32_t>((static_cast<uint64_t>(State_) * static_cast<uint32_t>(n)) >> 32);
}

TRandom& ProcessRandom() {
  static TRandom generator;
  return generator;
}

int32_t Random(int32_t n) { return ProcessRandom().Next(n); }

void Randomize() { ProcessRandom().SetSeed(InstalledSource->NextSeed()); }

void SetSeedSource(ISeedSource* source) { InstalledSource = source ? source : &ClockSource; }

}  // namespace qx
