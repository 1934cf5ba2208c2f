#include "common/uIntervalHistogram.h"

#include <algorithm>
#include <limits>

namespace qx {

void TIntervalHistogram::Add(double milliseconds) {
  if (!(milliseconds > 0)) milliseconds = 0;
  if (Bins_.empty()) Bins_.assign(kBinCount, 0);
  const double position = milliseconds / kBinMilliseconds;
  const size_t bin = position >= static_cast<double>(kBinCount - 1) ? kBinCount - 1 : static_cast<size_t>(position);
  // A bin saturates rather than wraps (after years at 31 frames a second).
  if (Bins_[bin] != std::numeric_limits<uint32_t>::max()) ++Bins_[bin];
  ++Count_;
  Longest_ = std::max(Longest_, milliseconds);
}

double TIntervalHistogram::Percentile(double fraction) const {
  if (Count_ == 0) return 0;
  fraction = std::clamp(fraction, 0.0, 1.0);
  const auto index = std::min<uint64_t>(Count_ - 1, static_cast<uint64_t>(fraction * static_cast<double>(Count_)));
  uint64_t seen = 0;
  for (size_t bin = 0; bin < kBinCount; ++bin) {
    seen += Bins_[bin];
    if (seen > index) {
      if (bin == kBinCount - 1) return Longest_;
      return (static_cast<double>(bin) + 0.5) * kBinMilliseconds;
    }
  }
  return Longest_;
}

void TIntervalHistogram::Clear() {
  std::fill(Bins_.begin(), Bins_.end(), 0);
  Count_ = 0;
  Longest_ = 0;
}

}  // namespace qx
