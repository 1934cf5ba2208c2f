#include "render/uWaveDisplacement.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace qx {

void TRegionMap::ResizeForOverwrite(int32_t width, int32_t height) {
  Width_ = std::max(width, 0);
  Height_ = std::max(height, 0);
  Indices_.clear();
  Indices_.resize(static_cast<size_t>(Width_) * static_cast<size_t>(Height_));
}

namespace {

// Regions whose offsets all lie below 32 get one bit per offset value, in a
// byte per column below 8 (so that the bits stay in the first-level cache
// beside the picture rows), else in a 32-bit word.
constexpr int32_t kFewOffsets = 32;
constexpr int32_t kByteOffsets = 8;

uint8_t SaturatedCount(uint32_t count) { return count > 255 ? uint8_t{255} : static_cast<uint8_t>(count); }

int32_t ClampRow(int64_t row, int32_t height) {
  if (row < 0) return 0;
  if (row >= height) return height - 1;
  return static_cast<int32_t>(row);
}

// Copies a run of pixels in blocks of 64 bytes. For runs of a few kilobytes,
// as a row's runs are, a library memcpy call was several times slower on
// some processors (and never faster), mostly where source and destination
// lie a multiple of 4 KiB apart.
void CopyPixels(TPixel* out, const TPixel* src, int32_t count) {
  constexpr int32_t kBlock = 16;
  int32_t i = 0;
  for (; i + kBlock <= count; i += kBlock) std::memcpy(out + i, src + i, kBlock * sizeof(TPixel));
  for (; i < count; ++i) out[i] = src[i];
}

constexpr int32_t kMaxGroupsPerPass = 3;

// Per column, the pixel of first, or of others[g] where the column's offset
// bit is in others[g].Offsets (a column's bit lies in one group only). out
// may be first itself.
template <class TBits, int32_t kGroups>
void SelectSources(TPixel* out, const TPixel* first, const std::array<const TPixel*, kGroups>& others,
                   const std::array<uint32_t, kGroups>& masks, const TBits* offsetBits, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    TPixel pixel = first[i];
    const uint32_t bits = offsetBits[i];
    for (size_t g = 0; g < static_cast<size_t>(kGroups); ++g) {
      const TPixel take = (bits & masks[g]) != 0 ? ~TPixel{0} : TPixel{0};
      pixel = (others[g][i] & take) | (pixel & ~take);
    }
    out[i] = pixel;
  }
}

template <class TBits, int32_t kGroups, class TSourceGroup>
void SelectGroups(TPixel* out, const TPixel* first, const TSourceGroup* groups, const TPixel* const* pictureRows,
                  int32_t d, int32_t begin, const TBits* offsetBits, int32_t count) {
  std::array<const TPixel*, kGroups> others;
  std::array<uint32_t, kGroups> masks;
  for (size_t g = 0; g < static_cast<size_t>(kGroups); ++g) {
    others[g] = pictureRows[d + groups[g].Shift] + begin;
    masks[g] = groups[g].Offsets;
  }
  SelectSources<TBits, kGroups>(out, first, others, masks, offsetBits, count);
}

// Writes a run from its groups of source rows, the first being the base:
// each pass over the run takes up to three more groups.
template <class TBits, class TSourceGroup>
void SelectAllGroups(TPixel* out, const TSourceGroup* groups, int32_t groupCount, const TPixel* const* pictureRows,
                     int32_t d, int32_t begin, const TBits* offsetBits, int32_t count) {
  const TPixel* first = pictureRows[d + groups[0].Shift] + begin;
  for (int32_t g = 1; g < groupCount; g += kMaxGroupsPerPass) {
    switch (std::min(groupCount - g, kMaxGroupsPerPass)) {
      case 1:
        SelectGroups<TBits, 1>(out, first, groups + g, pictureRows, d, begin, offsetBits, count);
        break;
      case 2:
        SelectGroups<TBits, 2>(out, first, groups + g, pictureRows, d, begin, offsetBits, count);
        break;
      default:
        SelectGroups<TBits, 3>(out, first, groups + g, pictureRows, d, begin, offsetBits, count);
        break;
    }
    first = out;
  }
}

}  // namespace

void TDisplacementPlan::Clear() {
  Map_ = nullptr;
  Offsets_ = nullptr;
  Usable_ = false;
  std::vector<TRun>().swap(Runs_);
  std::vector<size_t>().swap(RowStart_);
  for (auto& bits : ByteOffsetBits_) std::vector<uint8_t>().swap(bits);
  for (auto& bits : WordOffsetBits_) std::vector<uint32_t>().swap(bits);
}

void TDisplacementPlan::Build(const TRegionMap& map, const TColumnOffsets& offsets,
                              const std::array<int32_t, kWaveRegionCount>& shiftBounds) {
  Clear();
  Map_ = &map;
  Offsets_ = &offsets;
  for (size_t r = 0; r < shiftBounds.size(); ++r) ShiftBounds_[r] = std::clamp(shiftBounds[r], 1, kMaxShiftBound);
  PrepareOffsetBits();

  const int32_t width = map.Width();
  const int32_t height = map.Height();
  // A run costs more than the pixel work it saves when runs average only a
  // few pixels; such a mask is rendered pixel by pixel instead.
  const size_t runBudget =
      static_cast<size_t>(width) * static_cast<size_t>(height) / 8 + size_t{16} * static_cast<size_t>(height) + 64;
  const std::vector<uint8_t> sameBelow = SameRowsBelow();
  std::vector<uint8_t> sameAbove(static_cast<size_t>(width), 0);
  RowStart_.reserve(static_cast<size_t>(height) + 1);
  for (int32_t d = 0; d < height; ++d) {
    if (d > 0) {
      const int16_t* above = map.Row(d - 1);
      const int16_t* row = map.Row(d);
      for (int32_t x = 0; x < width; ++x) {
        sameAbove[static_cast<size_t>(x)] =
            above[x] == row[x] ? SaturatedCount(sameAbove[static_cast<size_t>(x)] + 1u) : uint8_t{0};
      }
    }
    RowStart_.push_back(Runs_.size());
    ClassifyRow(d, sameBelow, sameAbove);
    if (Runs_.size() > runBudget) {
      Clear();
      return;
    }
  }
  RowStart_.push_back(Runs_.size());
  Usable_ = true;
}

void TDisplacementPlan::PrepareOffsetBits() {
  for (size_t r = 0; r < Offsets_->size(); ++r) {
    const std::vector<int32_t>& columns = (*Offsets_)[r];
    assert(static_cast<int32_t>(columns.size()) == Map_->Width());
    const int32_t maxOffset = columns.empty() ? 0 : *std::max_element(columns.begin(), columns.end());
    assert(columns.empty() || *std::min_element(columns.begin(), columns.end()) >= 0);
    MaxOffset_[r] = maxOffset;
    OffsetKind_[r] = maxOffset == 0                ? TOffsetKind::None
                     : maxOffset < kByteOffsets ? TOffsetKind::FewInBytes
                     : maxOffset < kFewOffsets  ? TOffsetKind::FewInWords
                                                : TOffsetKind::Many;
    if (OffsetKind_[r] == TOffsetKind::FewInBytes) {
      ByteOffsetBits_[r].resize(columns.size());
      for (size_t x = 0; x < columns.size(); ++x) ByteOffsetBits_[r][x] = static_cast<uint8_t>(1u << columns[x]);
    } else if (OffsetKind_[r] == TOffsetKind::FewInWords) {
      WordOffsetBits_[r].resize(columns.size());
      for (size_t x = 0; x < columns.size(); ++x) WordOffsetBits_[r][x] = uint32_t{1} << columns[x];
    }
  }
}

// For every pixel, how many rows straight below it hold the same index (at most 255).
std::vector<uint8_t> TDisplacementPlan::SameRowsBelow() const {
  const int32_t width = Map_->Width();
  const int32_t height = Map_->Height();
  std::vector<uint8_t> counts(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  for (int32_t y = height - 2; y >= 0; --y) {
    const int16_t* row = Map_->Row(y);
    const int16_t* below = Map_->Row(y + 1);
    uint8_t* rowCounts = counts.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    const uint8_t* belowCounts = rowCounts + width;
    for (int32_t x = 0; x < width; ++x) {
      rowCounts[x] = row[x] == below[x] ? SaturatedCount(belowCounts[x] + 1u) : uint8_t{0};
    }
  }
  return counts;
}

// Sorts the water pixels of destination row d into fast and checked runs.
// A pixel below the top row is written by the one row its offset points
// at, if that row holds the same region there; it is fast when its column
// holds the region for ShiftBound rows above and below it. Pixels that no
// row writes join no run.
void TDisplacementPlan::ClassifyRow(int32_t d, const std::vector<uint8_t>& sameBelow,
                                    const std::vector<uint8_t>& sameAbove) {
  const int32_t width = Map_->Width();
  const int32_t height = Map_->Height();
  const int16_t* regions = Map_->Row(d);
  const uint8_t* below = sameBelow.data() + static_cast<size_t>(d) * static_cast<size_t>(width);
  enum : uint8_t { kUnwritten, kFast, kChecked };
  auto kindAt = [&](int32_t x) -> uint8_t {
    const int16_t q = regions[x];
    if (q < 0) return kUnwritten;
    if (d == 0) return kChecked;
    const auto region = static_cast<size_t>(q);
    const int64_t writer = int64_t{d} + (*Offsets_)[region][static_cast<size_t>(x)];
    if (writer >= height || Map_->Row(static_cast<int32_t>(writer))[x] != q) return kUnwritten;
    const int32_t bound = ShiftBounds_[region];
    const bool fast = d >= bound && d + bound < height && sameAbove[static_cast<size_t>(x)] >= bound &&
                      below[x] >= bound;
    return fast ? kFast : kChecked;
  };
  int32_t x = 0;
  while (x < width) {
    const uint8_t kind = kindAt(x);
    const int32_t begin = x;
    const int16_t region = regions[x];
    do {
      ++x;
    } while (x < width && regions[x] == region && kindAt(x) == kind);
    if (kind != kUnwritten) Runs_.push_back({begin, x, region, kind == kFast ? TRunKind::Fast : TRunKind::Checked});
  }
}

void TDisplacementPlan::Render(const TDisplacementFrame& frame) const {
  assert(Usable_);
  const int32_t height = Map_->Height();
  for (int32_t d = 0; d < height; ++d) {
    const size_t end = RowStart_[static_cast<size_t>(d) + 1];
    for (size_t i = RowStart_[static_cast<size_t>(d)]; i < end; ++i) RenderRun(d, Runs_[i], frame);
  }
}

void TDisplacementPlan::RenderRun(int32_t d, const TRun& run, const TDisplacementFrame& frame) const {
  if (run.Kind == TRunKind::Fast) {
    RenderFast(d, run, frame);
  } else if (d == 0) {
    RenderCheckedTopRow(run, frame);
  } else {
    RenderChecked(d, run, frame);
  }
}

void TDisplacementPlan::RenderFast(int32_t d, const TRun& run, const TDisplacementFrame& frame) const {
  const auto region = static_cast<size_t>(run.Region);
  switch (OffsetKind_[region]) {
    case TOffsetKind::None: {
      const TPixel* source = frame.PictureRows[d + frame.VerticalShifts[region][d]];
      CopyPixels(frame.OutputRows[d] + run.Begin, source + run.Begin, run.End - run.Begin);
      break;
    }
    case TOffsetKind::FewInBytes:
    case TOffsetKind::FewInWords:
      RenderFewOffsets(d, run, frame);
      break;
    case TOffsetKind::Many:
      RenderManyOffsets(d, run, frame);
      break;
  }
}

// The columns of a run read from as many source rows as there are distinct
// shifts among the rows d .. d + MaxOffset, usually one or two. With one it
// is a copy; else the most used source row is the base and the others are
// selected over it column by column.
void TDisplacementPlan::RenderFewOffsets(int32_t d, const TRun& run, const TDisplacementFrame& frame) const {
  const auto region = static_cast<size_t>(run.Region);
  const int32_t* shifts = frame.VerticalShifts[region] + d;
  const int32_t maxOffset = MaxOffset_[region];
  const int32_t count = run.End - run.Begin;
  TPixel* out = frame.OutputRows[d] + run.Begin;
  int32_t same = 1;
  while (same <= maxOffset && shifts[same] == shifts[0]) ++same;
  if (same > maxOffset) {
    CopyPixels(out, frame.PictureRows[d + shifts[0]] + run.Begin, count);
    return;
  }
  std::array<TSourceGroup, kFewOffsets> groups;
  int32_t groupCount = 0;
  for (int32_t j = 0; j <= maxOffset; ++j) {
    int32_t g = 0;
    while (g < groupCount && groups[static_cast<size_t>(g)].Shift != shifts[j]) ++g;
    if (g == groupCount) groups[static_cast<size_t>(groupCount++)] = {shifts[j], 0, 0};
    groups[static_cast<size_t>(g)].Offsets |= uint32_t{1} << j;
    ++groups[static_cast<size_t>(g)].OffsetCount;
  }
  const auto mostUsed = std::max_element(groups.begin(), groups.begin() + groupCount,
                                         [](const TSourceGroup& a, const TSourceGroup& b) {
                                           return a.OffsetCount < b.OffsetCount;
                                         });
  std::iter_swap(groups.begin(), mostUsed);
  if (OffsetKind_[region] == TOffsetKind::FewInBytes) {
    SelectAllGroups(out, groups.data(), groupCount, frame.PictureRows, d, run.Begin,
                    ByteOffsetBits_[region].data() + run.Begin, count);
  } else {
    SelectAllGroups(out, groups.data(), groupCount, frame.PictureRows, d, run.Begin,
                    WordOffsetBits_[region].data() + run.Begin, count);
  }
}

void TDisplacementPlan::RenderManyOffsets(int32_t d, const TRun& run, const TDisplacementFrame& frame) const {
  const auto region = static_cast<size_t>(run.Region);
  const int32_t* offsets = (*Offsets_)[region].data();
  const int32_t* shifts = frame.VerticalShifts[region];
  TPixel* out = frame.OutputRows[d];
  for (int32_t x = run.Begin; x < run.End; ++x) {
    const int64_t writer = int64_t{d} + offsets[x];  // below Height: the run is written
    out[x] = frame.PictureRows[d + shifts[writer]][x];
  }
}

void TDisplacementPlan::RenderChecked(int32_t d, const TRun& run, const TDisplacementFrame& frame) const {
  const int16_t q = run.Region;
  const auto region = static_cast<size_t>(q);
  const int32_t height = Map_->Height();
  const int32_t* offsets = (*Offsets_)[region].data();
  const int32_t* shifts = frame.VerticalShifts[region];
  TPixel* out = frame.OutputRows[d];
  for (int32_t x = run.Begin; x < run.End; ++x) {
    const int64_t writer = int64_t{d} + offsets[x];
    assert(writer < height);
    const int32_t s = ClampRow(int64_t{d} + shifts[writer], height);
    if (Map_->Row(s)[x] == q) out[x] = frame.PictureRows[s][x];
  }
}

// Every row y up to a column's offset writes the top row; the last write in
// top-to-bottom order stands, so the rows are tried from the lowest up.
void TDisplacementPlan::RenderCheckedTopRow(const TRun& run, const TDisplacementFrame& frame) const {
  const int16_t q = run.Region;
  const auto region = static_cast<size_t>(q);
  const int32_t height = Map_->Height();
  const int32_t* offsets = (*Offsets_)[region].data();
  const int32_t* shifts = frame.VerticalShifts[region];
  TPixel* out = frame.OutputRows[0];
  for (int32_t x = run.Begin; x < run.End; ++x) {
    const int64_t offset = offsets[x];
    for (int64_t y = std::min<int64_t>(offset, height - 1); y >= 0; --y) {
      if (Map_->Row(static_cast<int32_t>(y))[x] != q) continue;
      const int32_t s = ClampRow(y - offset + shifts[y], height);
      if (Map_->Row(s)[x] == q) {
        out[x] = frame.PictureRows[s][x];
        break;
      }
    }
  }
}

}  // namespace qx
