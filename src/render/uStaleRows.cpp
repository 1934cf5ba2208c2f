#include "render/uStaleRows.h"

#include <algorithm>
#include <limits>

#include "render/uWaveDisplacement.h"

namespace qx {

void TStaleRows::Reset(const TRegionMap& map, const std::array<int32_t, kWaveRegionCount>& maxOffsets) {
  Map_ = &map;
  Height_ = map.Height();
  FrameKnown_ = false;
  MaxOffset_ = maxOffsets;
  const auto rows = static_cast<size_t>(Height_);
  for (size_t r = 0; r < kWaveRegionCount; ++r) {
    LastVertical_[r].assign(rows, 0);
    LastHorizontal_[r].assign(rows, 0);
    RegionStale_[r].assign(rows, 0);
  }
  RowStale_.assign(rows, 0);
  WriterNeeded_.assign(rows, 0);
}

void TStaleRows::Take(const TShifts& vertical, const TShifts& horizontal) {
  for (size_t r = 0; r < kWaveRegionCount; ++r) FindRegionStaleRows(r, vertical[r], horizontal[r]);
  FindRowsAndWriters();
  FrameKnown_ = true;
}

// Row d is stale when a shift changed in one of the rows d .. d + the
// region's largest offset; walking up from the band's bottom, the nearest
// changed row at or below d tells.
void TStaleRows::FindRegionStaleRows(size_t region, const int32_t* vertical, const int32_t* horizontal) {
  std::vector<uint8_t>& stale = RegionStale_[region];
  std::vector<int32_t>& lastVertical = LastVertical_[region];
  std::vector<int32_t>& lastHorizontal = LastHorizontal_[region];
  const int64_t reach = MaxOffset_[region];
  int64_t nearestChange = std::numeric_limits<int64_t>::max() / 2;
  for (int32_t d = Map_->LastRow(region); d >= Map_->FirstRow(region); --d) {
    const auto row = static_cast<size_t>(d);
    if (!FrameKnown_ || vertical[row] != lastVertical[row] || horizontal[row] != lastHorizontal[row]) {
      nearestChange = d;
      lastVertical[row] = vertical[row];
      lastHorizontal[row] = horizontal[row];
    }
    stale[row] = nearestChange - d <= reach ? 1 : 0;
  }
}

// A row changes where a region it holds is stale. Rendered source row by
// source row, row y writes into the rows y - (largest offset) .. y, so it
// is needed when one of those is stale.
void TStaleRows::FindRowsAndWriters() {
  for (int32_t y = 0; y < Height_; ++y) {
    const uint32_t regions = Map_->RegionsInRow(y);
    uint8_t stale = 0;
    for (size_t r = 0; r < kWaveRegionCount; ++r) {
      if ((regions & (1u << r)) != 0) stale |= RegionStale_[r][static_cast<size_t>(y)];
    }
    RowStale_[static_cast<size_t>(y)] = stale;
  }
  const int64_t reach = *std::max_element(MaxOffset_.begin(), MaxOffset_.end());
  int64_t lastStale = std::numeric_limits<int64_t>::min() / 2;
  for (int32_t y = 0; y < Height_; ++y) {
    if (RowStale_[static_cast<size_t>(y)] != 0) lastStale = y;
    WriterNeeded_[static_cast<size_t>(y)] = y - lastStale <= reach ? 1 : 0;
  }
}

}  // namespace qx
