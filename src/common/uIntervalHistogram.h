#pragma once
// Frame intervals counted in fixed bins, so that a run of any length (a
// saver left for days, a soak) measures its median and tail in the same
// memory: bins of 10 microseconds up to 250 ms, longer intervals in the
// last bin with the longest kept beside it. A percentile is the middle of
// its bin, within 5 microseconds of the exact value.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx {

class TIntervalHistogram {
 public:
  static constexpr double kBinMilliseconds = 0.01;
  static constexpr size_t kBinCount = 25000;  // up to 250 ms

  // A negative interval counts as 0.
  void Add(double milliseconds);
  uint64_t Count() const { return Count_; }
  // The value at that fraction (0 to 1) of the sorted intervals, taken as
  // the element at index floor(fraction x count) (so 0.5 gives the upper
  // of the two middle ones of an even count); the longest one when it lies
  // beyond the bins; 0 for none.
  double Percentile(double fraction) const;
  void Clear();

 private:
  std::vector<uint32_t> Bins_;  // allocated with the first interval
  uint64_t Count_ = 0;
  double Longest_ = 0;
};

}  // namespace qx
