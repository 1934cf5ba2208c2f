#pragma once
// The region index map of a scene and the prepared displacement of its water
// pixels for the frames in which no region shifts sideways.
//
// Without sideways shifts every output pixel below the top row has at most
// one writer (the row its column's offset points at), so a frame can be
// written destination row by destination row. The plan sorts each row's
// water pixels once: "fast" runs lie so far from any shore, in their
// column, that no vertical shift within the region's bound can leave the
// region. A fast run is copied from one source row, or, where its columns'
// offsets point at rows of different shifts, picked column by column from a
// few. Every other pixel is checked one by one; pixels that no row writes
// are left out.

#include <array>
#include <limits>
#include <cstdint>
#include <vector>

#include "common/uSceneBitmap.h"
#include "scene/uSceneRecords.h"

namespace qx {

// Region index of every pixel: -1 no water, 0..3 the water regions. A row
// that repeats the one above shares its memory.
class TRegionMap {
 public:
  static constexpr int16_t kNoWater = -1;

  // Sizes the map to the mask; each entry is the region code of its mask
  // word minus one.
  void Build(const TBitmap& mask);

  int32_t Width() const { return Width_; }
  int32_t Height() const { return Height_; }
  const int16_t* Row(int32_t y) const { return Rows_[static_cast<size_t>(y)]; }
  // Bit r set when region r occurs in row y.
  uint32_t RegionsInRow(int32_t y) const { return RowRegions_[static_cast<size_t>(y)]; }
  // The first and last row holding region r (0..3); the first lies below
  // the last when the region is absent.
  int32_t FirstRow(size_t r) const { return FirstRow_[r]; }
  int32_t LastRow(size_t r) const { return LastRow_[r]; }
  // Whether row y is known to equal row y - 1 (its mask row repeats the one
  // above, as most rows of a fitted mask do); it then shares that row's
  // memory. Rows may be equal without it.
  bool RepeatsRowAbove(int32_t y) const {
    return y > 0 && Rows_[static_cast<size_t>(y)] == Rows_[static_cast<size_t>(y) - 1];
  }

 private:
  int32_t Width_ = 0;
  int32_t Height_ = 0;
  // The distinct rows one after another; the rows' places in it.
  std::vector<int16_t, TNoInitAllocator<int16_t>> Indices_;
  std::vector<const int16_t*> Rows_;
  std::vector<uint8_t> RowRegions_;
  // Before Build every region is absent.
  std::array<int32_t, kWaveRegionCount> FirstRow_ = Filled(std::numeric_limits<int32_t>::max());
  std::array<int32_t, kWaveRegionCount> LastRow_ = Filled(-1);

  static constexpr std::array<int32_t, kWaveRegionCount> Filled(int32_t value) {
    std::array<int32_t, kWaveRegionCount> rows{};
    rows.fill(value);
    return rows;
  }
};

// The random row offset of every column, per region; all 0 or more.
using TColumnOffsets = std::array<std::vector<int32_t>, kWaveRegionCount>;

// What one frame hands to the plan.
struct TDisplacementFrame {
  // Per region, the vertical shift of every row, with at least
  // TDisplacementPlan::kShiftPadding zero entries after the last row; all 0
  // for a region that does not shift vertically.
  std::array<const int32_t*, kWaveRegionCount> VerticalShifts{};
  const TPixel* const* PictureRows = nullptr;
  TPixel* const* OutputRows = nullptr;
  // Per region, 1 for each row whose pixels are to be written; the other
  // rows are left as they are. Null: every row.
  std::array<const uint8_t*, kWaveRegionCount> RowsToWrite{};
};

class TDisplacementPlan {
 public:
  static constexpr int32_t kShiftPadding = 32;
  // Shift bounds are capped here: a larger wave is not worth preparing for.
  static constexpr int32_t kMaxShiftBound = 254;

  // Prepares the plan for the map and the offsets, which must stay
  // unchanged until the next Build or Clear. shiftBounds[r] is the largest
  // vertical shift (either way) region r may take in a frame that uses the
  // plan. A mask too fragmented to gain from a plan leaves it unusable.
  void Build(const TRegionMap& map, const TColumnOffsets& offsets,
             const std::array<int32_t, kWaveRegionCount>& shiftBounds);
  void Clear();

  bool Usable() const { return Usable_; }
  int32_t ShiftBound(int region) const { return ShiftBounds_[static_cast<size_t>(region)]; }

  // Writes one frame. Valid only when Usable, no region shifts sideways and
  // every vertical shift of region r lies within ShiftBound(r).
  void Render(const TDisplacementFrame& frame) const;

 private:
  enum class TRunKind : uint8_t { Fast, Checked };

  static constexpr uint32_t kNoShore = 0xFFFFFFFF;

  struct TRun {
    int32_t Begin;  // first column
    int32_t End;    // one past the last column
    int16_t Region;
    TRunKind Kind;
    uint32_t Shore = kNoShore;  // its entry in Shores_, if any
  };

  // A checked run that reads one source row, d + shift (its region has no
  // column offsets): bit shift + ShiftBound of Whole is set when that row
  // holds the run's region in every column of the run, so that the run is
  // a plain copy, and of None when it holds it in no column, so that
  // nothing is written. Shores mostly lie level across a run.
  struct TShore {
    uint64_t Whole = 0;
    uint64_t None = 0;
  };
  // Shifts of up to this bound fit the 64 bits of a shore's masks.
  static constexpr int32_t kShoreShiftBound = 31;

  // Offsets below this many get one bit each per column.
  static constexpr int32_t kFewOffsets = 32;

  // The columns of one fast run that share a source row: bit j of Offsets is
  // set when the columns of offset j read from row d + Shift.
  struct TSourceGroup {
    int32_t Shift;
    uint32_t Offsets;
  };

  // How the fast runs of a region pick their source rows.
  enum class TOffsetKind : uint8_t { None, FewInBytes, FewInWords, Many };

  template <class TSameAbove>
  void ClassifyRun(int32_t d, int32_t begin, int32_t end, int16_t region, TSameAbove& sameAbove);
  void PrepareOffsetBits();
  void PrepareShores();
  TShore ShoreOf(int32_t d, const TRun& run) const;

  void RenderRun(int32_t d, const TRun& run, const TDisplacementFrame& frame) const;
  void RenderFast(int32_t d, const TRun& run, const TDisplacementFrame& frame) const;
  void RenderFewOffsets(int32_t d, const TRun& run, const TDisplacementFrame& frame) const;
  static int32_t SourceGroups(const int32_t* shifts, int32_t maxOffset, std::array<TSourceGroup, kFewOffsets>& groups);
  void RenderManyOffsets(int32_t d, const TRun& run, const TDisplacementFrame& frame) const;
  void RenderChecked(int32_t d, const TRun& run, const TDisplacementFrame& frame) const;
  void RenderCheckedTopRow(const TRun& run, const TDisplacementFrame& frame) const;

  const TRegionMap* Map_ = nullptr;
  const TColumnOffsets* Offsets_ = nullptr;
  bool Usable_ = false;
  std::array<int32_t, kWaveRegionCount> ShiftBounds_{};
  std::array<int32_t, kWaveRegionCount> MaxOffset_{};
  std::array<TOffsetKind, kWaveRegionCount> OffsetKind_{};
  // For regions of few offsets: bit j set in entry x when column x has offset j.
  std::array<std::vector<uint8_t>, kWaveRegionCount> ByteOffsetBits_;
  std::array<std::vector<uint32_t>, kWaveRegionCount> WordOffsetBits_;
  std::vector<TRun> Runs_;
  std::vector<TShore> Shores_;
  std::vector<size_t> RowStart_;  // Height + 1 entries into Runs_
};

}  // namespace qx
