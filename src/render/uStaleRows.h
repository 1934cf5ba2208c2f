#pragma once
// Which rows of a frame the next step must write again.
//
// A region's pixels in output row d are copied from the region's rows
// d .. d + its largest column offset (the rows its columns' offsets point
// at), each moved by that row's shifts; nothing else reaches them. When
// none of those shifts changed since the frame in memory was rendered,
// rendering the row again would put back the very pixels it holds, so the
// row is left alone and need not go to the screen. Near the crests of a
// wave, and all over a slow or low one, most rows keep their shift from
// one frame to the next.

#include <array>
#include <cstdint>
#include <vector>

#include "scene/uSceneRecords.h"

namespace qx {

class TRegionMap;

class TStaleRows {
 public:
  // Per region, the shift of every row as the frame uses it (0 where the
  // wave does not shift that way); at least the map's height entries each.
  using TShifts = std::array<const int32_t*, kWaveRegionCount>;

  // Sizes everything to the map, whose rows and regions must stay as they
  // are until the next Reset; maxOffsets[r] is the largest column offset of
  // region r. Every row is stale until the first Take.
  void Reset(const TRegionMap& map, const std::array<int32_t, kWaveRegionCount>& maxOffsets);

  // The frame in memory is no longer the one last rendered (it was
  // replaced or drawn over): the next Take finds every water row stale.
  void ForgetFrame() { FrameKnown_ = false; }

  // Compares this frame's shifts with those of the frame in memory, finds
  // the stale rows and keeps the shifts for the next frame, which is then
  // taken to be rendered from them.
  void Take(const TShifts& vertical, const TShifts& horizontal);

  // Per row, 1 where region r's pixels must be written again.
  const uint8_t* RegionRows(size_t region) const { return RegionStale_[region].data(); }
  // Per row, 1 where a region in the row has stale pixels there: the rows
  // that change.
  const std::vector<uint8_t>& Rows() const { return RowStale_; }
  // Whether source row y writes into any stale row, when rows are
  // rendered source row by source row with every region at once.
  bool WriterNeeded(int32_t y) const { return WriterNeeded_[static_cast<size_t>(y)] != 0; }

 private:
  void FindRegionStaleRows(size_t region, const int32_t* vertical, const int32_t* horizontal);
  void FindRowsAndWriters();

  const TRegionMap* Map_ = nullptr;
  int32_t Height_ = 0;
  bool FrameKnown_ = false;
  std::array<int32_t, kWaveRegionCount> MaxOffset_{};
  std::array<std::vector<int32_t>, kWaveRegionCount> LastVertical_;
  std::array<std::vector<int32_t>, kWaveRegionCount> LastHorizontal_;
  std::array<std::vector<uint8_t>, kWaveRegionCount> RegionStale_;
  std::vector<uint8_t> RowStale_;
  std::vector<uint8_t> WriterNeeded_;
};

}  // namespace qx
