#include "uMirrorShore.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "uWaterTops.h"

namespace qx {
namespace {

// Rows on each side of a candidate shore that are compared with their
// mirror image, and how far below the water's upper edge a shore is looked
// for (the land a growth takes above the shore is as high as its reflection).
constexpr int32_t kMirrorRows = 8;
constexpr int32_t kSearchRows = 16;
// A mirror row is clear when its rows differ from their mirror images by at
// most this share (in percent) of what the rows at the water's edge do.
constexpr int64_t kClearMirrorPercent = 50;
// ... and when the difference rises again below it to this share (in
// percent) of its lowest.
constexpr int64_t kDipRisePercent = 190;

// The mean difference between the rows above `shore` and their mirror
// images below it, over the columns that hold water, times 1000.
int64_t MirrorDifference(const TReducedPhoto& reduced, const std::vector<uint8_t>& columns, int32_t shore) {
  int64_t sum = 0, count = 0;
  for (int32_t x = 0; x < reduced.Width; ++x) {
    if (!columns[x]) continue;
    for (int32_t k = 1; k <= kMirrorRows; ++k) {
      sum += ColourDistance(reduced.At(x, shore - k), reduced.At(x, shore + k - 1));
      ++count;
    }
  }
  return count ? sum * 1000 / count : 0;
}

}  // namespace

void CutAtMirrorShore(const TReducedPhoto& reduced, std::vector<ECellLabel>& labels) {
  const int32_t width = reduced.Width;
  const int32_t height = reduced.Height;
  TWaterTops found = FindWaterTops(width, height, labels);
  if (found.Rows.size() < static_cast<size_t>(width) / 2) return;
  const std::vector<int32_t>& tops = found.Tops;
  const int32_t edge = found.Median();
  // The columns whose water begins near the median edge: the shore's.
  std::vector<uint8_t> columns(width, 0);
  for (int32_t x = 0; x < width; ++x) columns[x] = tops[x] >= 0 && std::abs(tops[x] - edge) <= kSearchRows;

  const int32_t first = std::max(edge, kMirrorRows);
  const int32_t last = std::min(edge + kSearchRows, height - kMirrorRows);
  if (first >= last) return;
  // The mirror difference of each row below the edge. Right below it the
  // rows above are sky or land against water, so it starts high and falls;
  // a shore shows as a dip, after which it rises again, while open water
  // only levels out.
  std::vector<int64_t> differences;
  for (int32_t row = first; row <= last; ++row) differences.push_back(MirrorDifference(reduced, columns, row));
  const size_t dip = static_cast<size_t>(std::min_element(differences.begin(), differences.end()) - differences.begin());
  const int64_t lowest = differences[dip];
  const int64_t after = *std::max_element(differences.begin() + static_cast<std::ptrdiff_t>(dip), differences.end());
  if (dip == 0 || lowest * 100 > differences.front() * kClearMirrorPercent || after * 100 < lowest * kDipRisePercent) return;
  const int32_t shore = first + static_cast<int32_t>(dip);
  for (int32_t x = 0; x < width; ++x) {
    if (!columns[x]) continue;
    for (int32_t y = std::max(0, tops[x]); y < shore; ++y) labels[static_cast<size_t>(y) * width + x] = ECellLabel::Land;
  }
}

}  // namespace qx
