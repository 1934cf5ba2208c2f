#include "uShoreClimb.h"

#include <algorithm>
#include <cstddef>

#include "uWaterTops.h"

namespace qx {
namespace {

// A run climbs steeply when, within this many columns of where it leaves
// the shore, its water begins this many rows above it.
constexpr int32_t kSteepColumns = 6;
constexpr int32_t kSteepRows = 10;

}  // namespace

void CutClimbsAboveTheShore(int32_t width, int32_t height, const std::vector<TCellPoint>& water,
                            std::vector<ECellLabel>& labels) {
  TWaterTops found = FindWaterTops(width, height, labels);
  if (found.Rows.empty()) return;
  const std::vector<int32_t>& tops = found.Tops;
  const int32_t shore = found.Median();
  auto above = [&](int32_t x) { return tops[x] >= 0 && tops[x] < shore; };
  auto tapped = [&](int32_t start, int32_t end) {
    return std::any_of(water.begin(), water.end(),
                       [&](const TCellPoint& tap) { return tap.X >= start && tap.X < end && tap.Y < shore; });
  };
  for (int32_t start = 0; start < width;) {
    if (!above(start)) {
      ++start;
      continue;
    }
    int32_t end = start;
    while (end < width && above(end)) ++end;
    // The columns [start, end) begin above the shore; a side at the
    // photo's edge does not leave the shore, so it shows no rise.
    bool steep = false;
    for (int32_t x = start; start > 0 && x < std::min(end, start + kSteepColumns); ++x) {
      steep = steep || tops[x] <= shore - kSteepRows;
    }
    for (int32_t x = std::max(start, end - kSteepColumns); end < width && x < end; ++x) {
      steep = steep || tops[x] <= shore - kSteepRows;
    }
    if (steep && !tapped(start, end)) {
      for (int32_t x = start; x < end; ++x) {
        for (int32_t y = tops[x]; y < shore; ++y) labels[static_cast<size_t>(y) * width + x] = ECellLabel::Land;
      }
    }
    start = end;
  }
}

}  // namespace qx
