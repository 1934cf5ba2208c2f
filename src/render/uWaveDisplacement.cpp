#include "render/uWaveDisplacement.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#define QX_SSE2
#elif defined(__i386__) && defined(__GNUC__)
#define QX_SSE2
#define QX_SSE2_AT_RUNTIME
#endif
#if defined(QX_SSE2)
#include <emmintrin.h>
#endif

#include "render/uAvx2Dispatch.h"
#include "scene/uRegionMask.h"

namespace qx {

namespace {

// Region indices of one mask row; returns the regions that occur in it, bit
// r for region r. The mask is mostly long runs of one word: a word is
// looked up only when it changes.
uint32_t MapMaskRow(const TPixel* maskRow, int32_t width, int16_t* regions) {
  if (width <= 0) return 0;
  TPixel word = maskRow[0];
  int32_t code = ColorToCode(word);
  uint32_t codes = 1u << code;
  for (int32_t x = 0; x < width; ++x) {
    if (maskRow[x] != word) {
      word = maskRow[x];
      code = ColorToCode(word);
      codes |= 1u << code;
    }
    regions[x] = static_cast<int16_t>(code - 1);
  }
  return codes >> 1;  // code c is region c - 1; code 0 is no water
}

}  // namespace

// A row whose mask row equals the one above shares that row's indices. The
// memory is sized for every row, but only the distinct rows are written.
void TRegionMap::Build(const TBitmap& mask) {
  Width_ = mask.Width();
  Height_ = mask.Height();
  const size_t width = static_cast<size_t>(Width_);
  Indices_.clear();
  Indices_.resize(width * static_cast<size_t>(Height_));
  Rows_.assign(static_cast<size_t>(Height_), Indices_.data());
  RowRegions_.assign(static_cast<size_t>(Height_), 0);
  int16_t* next = Indices_.data();
  for (int32_t y = 0; y < Height_; ++y) {
    const auto row = static_cast<size_t>(y);
    const TPixel* maskRow = mask.Row(y);
    if (y > 0 && width > 0 && std::memcmp(maskRow, mask.Row(y - 1), width * sizeof(TPixel)) == 0) {
      Rows_[row] = Rows_[row - 1];
      RowRegions_[row] = RowRegions_[row - 1];
      continue;
    }
    Rows_[row] = next;
    RowRegions_[row] = static_cast<uint8_t>(MapMaskRow(maskRow, Width_, next));
    next += width;
  }
  FirstRow_ = Filled(std::numeric_limits<int32_t>::max());
  LastRow_ = Filled(-1);
  for (int32_t y = 0; y < Height_; ++y) {
    const uint32_t regions = RowRegions_[static_cast<size_t>(y)];
    for (size_t r = 0; r < kWaveRegionCount; ++r) {
      if ((regions & (1u << r)) == 0) continue;
      FirstRow_[r] = std::min(FirstRow_[r], y);
      LastRow_[r] = y;
    }
  }
}

namespace {

// Regions whose offsets all lie below 32 get one bit per offset value, in a
// byte per column below 8 (so that the bits stay in the first-level cache
// beside the picture rows), else in a 32-bit word (kFewOffsets).
constexpr int32_t kByteOffsets = 8;

int32_t ClampRow(int64_t row, int32_t height) {
  if (row < 0) return 0;
  if (row >= height) return height - 1;
  return static_cast<int32_t>(row);
}

// Where the processor has SSE2, long runs are written with streaming stores:
// the frame's rows are far from the cache by the time they are written
// again, so an ordinary store would first read each line from main memory
// only to overwrite it. The 32-bit build, whose baseline has no SSE2, asks
// the processor once.
#if defined(QX_SSE2_AT_RUNTIME)
#define QX_SSE2_FUNCTION __attribute__((target("sse2")))
#else
#define QX_SSE2_FUNCTION
#endif

bool HasSse2() {
#if defined(__SSE2__)
  return true;
#elif defined(QX_SSE2_AT_RUNTIME)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

constexpr int32_t kBlock = 16;  // pixels: 64 bytes

#if defined(QX_SSE2)
// Copies the run up to its last whole block past the first 16-byte-aligned
// destination pixel; returns how many pixels it copied.
QX_SSE2_FUNCTION int32_t StreamPixels(TPixel* out, const TPixel* src, int32_t count) {
  int32_t i = 0;
  for (; i < count && (reinterpret_cast<uintptr_t>(out + i) & 15) != 0; ++i) out[i] = src[i];
  for (; i + kBlock <= count; i += kBlock) {
    auto* to = reinterpret_cast<__m128i*>(out + i);
    const auto* from = reinterpret_cast<const __m128i*>(src + i);
    const __m128i a = _mm_loadu_si128(from);
    const __m128i b = _mm_loadu_si128(from + 1);
    const __m128i c = _mm_loadu_si128(from + 2);
    const __m128i d = _mm_loadu_si128(from + 3);
    _mm_stream_si128(to, a);
    _mm_stream_si128(to + 1, b);
    _mm_stream_si128(to + 2, c);
    _mm_stream_si128(to + 3, d);
  }
  return i;
}

// The streamed rows are complete before anyone reads the frame.
QX_SSE2_FUNCTION void FinishStreamedPixels() { _mm_sfence(); }
#else
int32_t StreamPixels(TPixel*, const TPixel*, int32_t) { return 0; }
void FinishStreamedPixels() {}
#endif

// Copies a run of pixels in blocks of 64 bytes. For runs of a few kilobytes,
// as a row's runs are, a library memcpy call was several times slower on
// some processors (and never faster), mostly where source and destination
// lie a multiple of 4 KiB apart.
void CopyPixels(TPixel* out, const TPixel* src, int32_t count) {
  constexpr int32_t kStreamedRun = 64;
  int32_t i = count >= kStreamedRun && HasSse2() ? StreamPixels(out, src, count) : 0;
  for (; i + kBlock <= count; i += kBlock) std::memcpy(out + i, src + i, kBlock * sizeof(TPixel));
  for (; i < count; ++i) out[i] = src[i];
}

#if defined(QX_SSE2)
// Four columns at a time from begin on; returns the first column not done.
QX_SSE2_FUNCTION int32_t SelectWhereRegion(TPixel* out, const TPixel* source, const int16_t* regions, int16_t region,
                                           int32_t begin, int32_t end) {
  const __m128i wanted = _mm_set1_epi16(region);
  int32_t x = begin;
  for (; x + 4 <= end; x += 4) {
    const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(regions + x));
    const __m128i same16 = _mm_cmpeq_epi16(four, wanted);
    const __m128i take = _mm_unpacklo_epi16(same16, same16);  // each 16-bit answer widened to 32 bits
    auto* to = reinterpret_cast<__m128i*>(out + x);
    const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
    const __m128i kept = _mm_loadu_si128(to);
    _mm_storeu_si128(to, _mm_or_si128(_mm_and_si128(take, from), _mm_andnot_si128(take, kept)));
  }
  return x;
}
#else
int32_t SelectWhereRegion(TPixel*, const TPixel*, const int16_t*, int16_t, int32_t begin, int32_t) { return begin; }
#endif

// out[x] := source[x] for the columns begin .. end - 1 whose region index
// is region; the others keep their pixel. Without a branch per pixel, four
// columns at once where the processor has SSE2.
void CopyWhereRegion(TPixel* out, const TPixel* source, const int16_t* regions, int16_t region, int32_t begin,
                     int32_t end) {
  int32_t x = HasSse2() ? SelectWhereRegion(out, source, regions, region, begin, end) : begin;
  for (; x < end; ++x) {
    const TPixel take = regions[x] == region ? ~TPixel{0} : TPixel{0};
    out[x] = (source[x] & take) | (out[x] & ~take);
  }
}

constexpr int32_t kMaxGroupsPerPass = 3;

// Per column, the pixel of first, or of others[g] where the column's offset
// bit is in others[g].Offsets (a column's bit lies in one group only). out
// may be first itself.
template <class TBits, int32_t kGroups>
void SelectSourcesFrom(int32_t i, TPixel* out, const TPixel* first, const std::array<const TPixel*, kGroups>& others,
                       const std::array<uint32_t, kGroups>& masks, const TBits* offsetBits, int32_t count) {
  for (; i < count; ++i) {
    TPixel pixel = first[i];
    const uint32_t bits = offsetBits[i];
    for (size_t g = 0; g < static_cast<size_t>(kGroups); ++g) {
      const TPixel take = (bits & masks[g]) != 0 ? ~TPixel{0} : TPixel{0};
      pixel = (others[g][i] & take) | (pixel & ~take);
    }
    out[i] = pixel;
  }
}

#if defined(QX_AVX2_DISPATCH)
// The offset bits of eight columns, one 32-bit lane each.
QX_AVX2_FUNCTION inline __m256i EightOffsetBits(const uint8_t* bits) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits)));
}
QX_AVX2_FUNCTION inline __m256i EightOffsetBits(const uint32_t* bits) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bits));
}

// How eight selected columns go to memory: in place, or past the cache in
// one 32-byte store or, where the destination lies only on a 16-byte
// boundary, in two 16-byte ones. Every line of a streamed run is then
// written by streaming stores alone (the runs beside it too start on the
// first 16-byte boundary): a line that an ordinary store also touches is
// first read from memory, and was seen to cost a fifth more for the frame.
enum class TEightStore : uint8_t { InPlace, Stream32, Stream16 };

template <TEightStore kStore>
QX_AVX2_FUNCTION inline void StoreEight(TPixel* out, __m256i pixels) {
  auto* to = reinterpret_cast<__m256i*>(out);
  if constexpr (kStore == TEightStore::InPlace) {
    _mm256_storeu_si256(to, pixels);
  } else if constexpr (kStore == TEightStore::Stream32) {
    _mm256_stream_si256(to, pixels);
  } else {
    auto* half = reinterpret_cast<__m128i*>(out);
    _mm_stream_si128(half, _mm256_castsi256_si128(pixels));
    _mm_stream_si128(half + 1, _mm256_extracti128_si256(pixels, 1));
  }
}

template <class TBits, int32_t kGroups, TEightStore kStore>
QX_AVX2_FUNCTION int32_t SelectEights(int32_t i, TPixel* out, const TPixel* first,
                                      const std::array<const TPixel*, kGroups>& others,
                                      const std::array<uint32_t, kGroups>& masks, const TBits* offsetBits,
                                      int32_t count) {
  // Copied into locals, which the stores through out cannot change, so
  // that the rows are not looked up again for every eight columns.
  __m256i wanted[kGroups];
  const TPixel* rows[kGroups];
  for (size_t g = 0; g < static_cast<size_t>(kGroups); ++g) {
    wanted[g] = _mm256_set1_epi32(static_cast<int32_t>(masks[g]));
    rows[g] = others[g];
  }
  const __m256i zero = _mm256_setzero_si256();
  // Two rounds per pass: the loop's own counting was near half of a round.
#pragma GCC unroll 2
  for (; i + 8 <= count; i += 8) {
    const __m256i bits = EightOffsetBits(offsetBits + i);
    __m256i pixel = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + i));
    for (size_t g = 0; g < static_cast<size_t>(kGroups); ++g) {
      const __m256i keep = _mm256_cmpeq_epi32(_mm256_and_si256(bits, wanted[g]), zero);
      const __m256i other = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[g] + i));
      pixel = _mm256_blendv_epi8(other, pixel, keep);
    }
    StoreEight<kStore>(out + i, pixel);
  }
  return i;
}

// SelectSources eight columns at a time; returns the first column not done.
// With stream set the destination is written past the cache from its first
// 16-byte boundary on.
template <class TBits, int32_t kGroups>
QX_AVX2_FUNCTION int32_t SelectSourcesAvx2(TPixel* out, const TPixel* first,
                                           const std::array<const TPixel*, kGroups>& others,
                                           const std::array<uint32_t, kGroups>& masks, const TBits* offsetBits,
                                           int32_t count, bool stream) {
  if (!stream) {
    return SelectEights<TBits, kGroups, TEightStore::InPlace>(0, out, first, others, masks, offsetBits, count);
  }
  int32_t i = 0;
  while (i < count && (reinterpret_cast<uintptr_t>(out + i) & 15) != 0) ++i;
  if (i > 0) SelectSourcesFrom<TBits, kGroups>(0, out, first, others, masks, offsetBits, i);
  if ((reinterpret_cast<uintptr_t>(out + i) & 31) == 0) {
    return SelectEights<TBits, kGroups, TEightStore::Stream32>(i, out, first, others, masks, offsetBits, count);
  }
  return SelectEights<TBits, kGroups, TEightStore::Stream16>(i, out, first, others, masks, offsetBits, count);
}
#endif

template <class TBits, int32_t kGroups>
void SelectSources(TPixel* out, const TPixel* first, const std::array<const TPixel*, kGroups>& others,
                   const std::array<uint32_t, kGroups>& masks, const TBits* offsetBits, int32_t count, bool last) {
  int32_t i = 0;
#if defined(QX_AVX2_DISPATCH)
  constexpr int32_t kStreamedRun = 64;
  if (HasAvx2()) {
    i = SelectSourcesAvx2<TBits, kGroups>(out, first, others, masks, offsetBits, count, last && count >= kStreamedRun);
  }
#else
  (void)last;
#endif
  SelectSourcesFrom<TBits, kGroups>(i, out, first, others, masks, offsetBits, count);
}

template <class TBits, int32_t kGroups, class TSourceGroup>
void SelectGroups(TPixel* out, const TPixel* first, const TSourceGroup* groups, const TPixel* const* pictureRows,
                  int32_t d, int32_t begin, const TBits* offsetBits, int32_t count, bool last) {
  std::array<const TPixel*, kGroups> others;
  std::array<uint32_t, kGroups> masks;
  for (size_t g = 0; g < static_cast<size_t>(kGroups); ++g) {
    others[g] = pictureRows[d + groups[g].Shift] + begin;
    masks[g] = groups[g].Offsets;
  }
  SelectSources<TBits, kGroups>(out, first, others, masks, offsetBits, count, last);
}

// Writes a run from its groups of source rows, the first being the base:
// each pass over the run takes up to three more groups.
template <class TBits, class TSourceGroup>
void SelectAllGroups(TPixel* out, const TSourceGroup* groups, int32_t groupCount, const TPixel* const* pictureRows,
                     int32_t d, int32_t begin, const TBits* offsetBits, int32_t count) {
  const TPixel* first = pictureRows[d + groups[0].Shift] + begin;
  for (int32_t g = 1; g < groupCount; g += kMaxGroupsPerPass) {
    const bool last = g + kMaxGroupsPerPass >= groupCount;
    switch (std::min(groupCount - g, kMaxGroupsPerPass)) {
      case 1:
        SelectGroups<TBits, 1>(out, first, groups + g, pictureRows, d, begin, offsetBits, count, last);
        break;
      case 2:
        SelectGroups<TBits, 2>(out, first, groups + g, pictureRows, d, begin, offsetBits, count, last);
        break;
      default:
        SelectGroups<TBits, 3>(out, first, groups + g, pictureRows, d, begin, offsetBits, count, last);
        break;
    }
    first = out;
  }
}

static_assert(TBitmap::kMaxSide <= 0x8000, "same-row counts must stay below 2^15");

// For every column, how many rows straight above a row hold the same region
// index as that row, kept for a window of rows that the caller walks down:
// Row(y) computes the rows up to y in order and keeps the last `window`.
// A count stays below the map's height, so 16 bits hold it with bit 15
// clear (StretchEnd relies on that).
class TSameAboveRows {
 public:
  TSameAboveRows(const TRegionMap& map, int32_t window)
      : Map_(map), Window_(window), Counts_(static_cast<size_t>(window) * static_cast<size_t>(map.Width())) {}

  // y must lie above the last computed row plus one, and within the window below it.
  const uint16_t* Row(int32_t y) {
    while (Computed_ < y) ComputeNext();
    assert(y > Computed_ - Window_);
    return Slot(y);
  }

 private:
  uint16_t* Slot(int32_t y) {
    return Counts_.data() + static_cast<size_t>(y % Window_) * static_cast<size_t>(Map_.Width());
  }

  void ComputeNext() {
    const int32_t y = ++Computed_;
    const int32_t width = Map_.Width();
    uint16_t* counts = Slot(y);
    if (y == 0) {
      std::fill(counts, counts + width, uint16_t{0});
      return;
    }
    const uint16_t* above = Slot(y - 1);
    if (Map_.RepeatsRowAbove(y)) {
      for (int32_t x = 0; x < width; ++x) counts[x] = static_cast<uint16_t>(above[x] + 1);
      return;
    }
    const int16_t* row = Map_.Row(y);
    const int16_t* rowAbove = Map_.Row(y - 1);
    // Branch-free, so that the compiler can work on many columns at once.
    for (int32_t x = 0; x < width; ++x) {
      const auto same = static_cast<uint16_t>(-static_cast<int32_t>(row[x] == rowAbove[x]));
      counts[x] = static_cast<uint16_t>((above[x] + 1) & same);
    }
  }

  const TRegionMap& Map_;
  const int32_t Window_;
  int32_t Computed_ = -1;
  std::vector<uint16_t, TNoInitAllocator<uint16_t>> Counts_;
};

// The end (at most end) of the stretch from x on whose counts all lie at
// or above threshold (fast) or all below it. Four counts are tested at
// once: a count below 2^15 plus 2^15 - threshold reaches bit 15 exactly
// when it is at least threshold, and no lane carries into the next.
int32_t StretchEnd(const uint16_t* counts, int32_t x, int32_t end, uint16_t threshold, bool fast) {
  constexpr uint64_t kLanes = 0x0001000100010001u;
  constexpr uint64_t kHighBits = 0x8000800080008000u;
  const uint64_t bias = (uint64_t{0x8000} - threshold) * kLanes;
  const uint64_t wanted = fast ? kHighBits : 0;
  while (x + 4 <= end) {
    uint64_t four;
    std::memcpy(&four, counts + x, sizeof(four));
    if (((four + bias) & kHighBits) != wanted) break;
    x += 4;
  }
  while (x < end && (counts[x] >= threshold) == fast) ++x;
  return x;
}

// The runs of equal water region in one row of the map.
struct TRegionRun {
  int32_t Begin;
  int32_t End;
  int16_t Region;
};

void FindRegionRuns(const int16_t* row, int32_t width, std::vector<TRegionRun>& runs) {
  runs.clear();
  int32_t x = 0;
  while (x < width) {
    const int16_t region = row[x];
    const int32_t begin = x;
    while (x < width && row[x] == region) ++x;
    if (region >= 0) runs.push_back({begin, x, region});
  }
}

}  // namespace

void TDisplacementPlan::Clear() {
  Map_ = nullptr;
  Offsets_ = nullptr;
  Usable_ = false;
  std::vector<TRun>().swap(Runs_);
  std::vector<TShore>().swap(Shores_);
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
  // A pixel's column must hold its region for ShiftBound rows above and
  // below it to be fast, so the counts are looked at ShiftBound rows ahead.
  const int32_t largestBound = *std::max_element(ShiftBounds_.begin(), ShiftBounds_.end());
  TSameAboveRows sameAbove(map, largestBound + 1);
  // A fitted mask repeats most of its rows: equal rows share their runs.
  std::vector<TRegionRun> regionRuns;
  RowStart_.reserve(static_cast<size_t>(height) + 1);
  for (int32_t d = 0; d < height; ++d) {
    if (d == 0 || !map.RepeatsRowAbove(d)) {
      FindRegionRuns(map.Row(d), width, regionRuns);
    }
    RowStart_.push_back(Runs_.size());
    for (const TRegionRun& run : regionRuns) ClassifyRun(d, run.Begin, run.End, run.Region, sameAbove);
    if (Runs_.size() > runBudget) {
      Clear();
      return;
    }
  }
  RowStart_.push_back(Runs_.size());
  PrepareShores();
  Usable_ = true;
}

// Looking at every shift of every checked run costs up to 2 * ShiftBound + 1
// passes over the checked pixels; a mask whose checked pixels would take
// more than a few passes over the whole picture is left to the masked copy.
void TDisplacementPlan::PrepareShores() {
  const int32_t height = Map_->Height();
  const uint64_t budget = uint64_t{8} * static_cast<uint64_t>(Map_->Width()) * static_cast<uint64_t>(height);
  uint64_t work = 0;
  for (int32_t d = 1; d < height; ++d) {
    for (size_t i = RowStart_[static_cast<size_t>(d)]; i < RowStart_[static_cast<size_t>(d) + 1]; ++i) {
      TRun& run = Runs_[i];
      const auto region = static_cast<size_t>(run.Region);
      const int32_t bound = ShiftBounds_[region];
      if (run.Kind != TRunKind::Checked || MaxOffset_[region] != 0 || bound > kShoreShiftBound) continue;
      work += static_cast<uint64_t>(run.End - run.Begin) * static_cast<uint64_t>(2 * bound + 1);
      if (work > budget) return;
      run.Shore = static_cast<uint32_t>(Shores_.size());
      Shores_.push_back(ShoreOf(d, run));
    }
  }
}

TDisplacementPlan::TShore TDisplacementPlan::ShoreOf(int32_t d, const TRun& run) const {
  const int32_t bound = ShiftBounds_[static_cast<size_t>(run.Region)];
  TShore shore;
  for (int32_t shift = -bound; shift <= bound; ++shift) {
    const int16_t* source = Map_->Row(ClampRow(int64_t{d} + shift, Map_->Height()));
    const auto inRegion = [&run](int16_t region) { return region == run.Region; };
    const uint64_t bit = uint64_t{1} << (shift + bound);
    if (std::all_of(source + run.Begin, source + run.End, inRegion)) {
      shore.Whole |= bit;
    } else if (std::none_of(source + run.Begin, source + run.End, inRegion)) {
      shore.None |= bit;
    }
  }
  return shore;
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

// Sorts the pixels of one region run of destination row d into fast and
// checked runs. A pixel below the top row is written by the one row its
// offset points at, if that row holds the same region there; it is fast
// when its column holds the region for ShiftBound rows above and below it,
// that is when the count of same rows above, ShiftBound rows further down,
// reaches twice ShiftBound. Pixels that no row writes join no run.
template <class TSameAbove>
void TDisplacementPlan::ClassifyRun(int32_t d, int32_t begin, int32_t end, int16_t region, TSameAbove& sameAbove) {
  if (d == 0) {
    Runs_.push_back({begin, end, region, TRunKind::Checked});
    return;
  }
  const int32_t height = Map_->Height();
  const auto r = static_cast<size_t>(region);
  const int32_t bound = ShiftBounds_[r];
  const uint16_t* ahead = d + bound < height ? sameAbove.Row(d + bound) : nullptr;
  const auto fastCount = static_cast<uint16_t>(2 * bound);
  enum : uint8_t { kUnwritten, kFast, kChecked };
  auto speedAt = [&](int32_t x) -> uint8_t { return ahead != nullptr && ahead[x] >= fastCount ? kFast : kChecked; };
  auto push = [&](int32_t from, int32_t to, uint8_t kind) {
    if (kind != kUnwritten) Runs_.push_back({from, to, region, kind == kFast ? TRunKind::Fast : TRunKind::Checked});
  };
  int32_t x = begin;
  if (MaxOffset_[r] == 0) {
    // Every pixel is written by its own row.
    if (ahead == nullptr) {
      push(begin, end, kChecked);
      return;
    }
    while (x < end) {
      const bool fast = ahead[x] >= fastCount;
      const int32_t from = x;
      x = StretchEnd(ahead, x, end, fastCount, fast);
      push(from, x, fast ? kFast : kChecked);
    }
    return;
  }
  const int32_t* offsets = (*Offsets_)[r].data();
  auto kindAt = [&](int32_t column) -> uint8_t {
    const int64_t writer = int64_t{d} + offsets[column];
    if (writer >= height || Map_->Row(static_cast<int32_t>(writer))[column] != region) return kUnwritten;
    return speedAt(column);
  };
  while (x < end) {
    const uint8_t kind = kindAt(x);
    const int32_t from = x;
    do {
      ++x;
    } while (x < end && kindAt(x) == kind);
    push(from, x, kind);
  }
}

void TDisplacementPlan::Render(const TDisplacementFrame& frame) const {
  assert(Usable_);
  const int32_t height = Map_->Height();
  for (int32_t d = 0; d < height; ++d) {
    const size_t end = RowStart_[static_cast<size_t>(d) + 1];
    for (size_t i = RowStart_[static_cast<size_t>(d)]; i < end; ++i) {
      const TRun& run = Runs_[i];
      const uint8_t* rowsToWrite = frame.RowsToWrite[static_cast<size_t>(run.Region)];
      if (rowsToWrite == nullptr || rowsToWrite[d] != 0) RenderRun(d, run, frame);
    }
  }
  if (HasSse2()) FinishStreamedPixels();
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
// is a copy; else the first group's row is the base and the others are
// selected over it column by column.
void TDisplacementPlan::RenderFewOffsets(int32_t d, const TRun& run, const TDisplacementFrame& frame) const {
  const auto region = static_cast<size_t>(run.Region);
  const int32_t count = run.End - run.Begin;
  TPixel* out = frame.OutputRows[d] + run.Begin;
  std::array<TSourceGroup, kFewOffsets> groups;
  const int32_t groupCount = SourceGroups(frame.VerticalShifts[region] + d, MaxOffset_[region], groups);
  if (groupCount == 1) {
    CopyPixels(out, frame.PictureRows[d + groups[0].Shift] + run.Begin, count);
  } else if (OffsetKind_[region] == TOffsetKind::FewInBytes) {
    SelectAllGroups(out, groups.data(), groupCount, frame.PictureRows, d, run.Begin,
                    ByteOffsetBits_[region].data() + run.Begin, count);
  } else {
    SelectAllGroups(out, groups.data(), groupCount, frame.PictureRows, d, run.Begin,
                    WordOffsetBits_[region].data() + run.Begin, count);
  }
}

// Sorts the offsets 0 .. maxOffset (below kFewOffsets) by the shift of the
// row each points at, shifts[j]; returns how many groups there are. A run
// is only a few hundred pixels, and this once cost as much as selecting
// them, so it keeps to registers and has no branch that depends on the
// shifts but the one per group: each group takes the lowest offset not yet
// taken and every offset of the same shift.
int32_t TDisplacementPlan::SourceGroups(const int32_t* shifts, int32_t maxOffset,
                                        std::array<TSourceGroup, kFewOffsets>& groups) {
  const uint32_t all = maxOffset + 1 >= 32 ? ~uint32_t{0} : (uint32_t{1} << (maxOffset + 1)) - 1;
  uint32_t remaining = all;
  int32_t groupCount = 0;
  while (remaining != 0) {
    const int32_t shift = shifts[std::countr_zero(remaining)];
    uint32_t offsets = 0;
    for (int32_t j = 0; j <= maxOffset; ++j) offsets |= static_cast<uint32_t>(shifts[j] == shift) << j;
    groups[static_cast<size_t>(groupCount++)] = {shift, offsets};
    remaining &= ~offsets;
  }
  return groupCount;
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
  if (MaxOffset_[region] == 0) {
    // Every column is written by its own row, so the whole run reads one
    // source row: a plain copy or nothing where the shore lies level
    // across the run, else a masked copy without a branch per pixel.
    const int32_t shift = frame.VerticalShifts[region][d];
    const int32_t s = ClampRow(int64_t{d} + shift, height);
    const int32_t bound = ShiftBounds_[region];
    if (run.Shore != kNoShore && shift >= -bound && shift <= bound) {
      const TShore& shore = Shores_[run.Shore];
      const uint64_t bit = uint64_t{1} << (shift + bound);
      if ((shore.None & bit) != 0) return;
      if ((shore.Whole & bit) != 0) {
        CopyPixels(frame.OutputRows[d] + run.Begin, frame.PictureRows[s] + run.Begin, run.End - run.Begin);
        return;
      }
    }
    CopyWhereRegion(frame.OutputRows[d], frame.PictureRows[s], Map_->Row(s), q, run.Begin, run.End);
    return;
  }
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
