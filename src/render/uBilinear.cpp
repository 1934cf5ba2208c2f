#include "render/uBilinear.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "render/uAvx2Dispatch.h"

namespace qx {

namespace {

constexpr int kWeightBits = 12;
constexpr uint32_t kWeightOne = 1u << kWeightBits;
// Two weighted passes leave 2 * kWeightBits fractional bits; 255 * 4096 * 4096
// plus this half step still fits 32 bits.
constexpr int kResultShift = 2 * kWeightBits;
constexpr uint32_t kResultHalf = 1u << (kResultShift - 1);

constexpr int kChannels = 3;  // blue, green, red

// Where one destination column (or row) samples the source: the near and far
// neighbours and the weight of the far one.
struct TTap {
  int32_t Near;
  int32_t Far;
  uint32_t FarWeight;  // 0 .. kWeightOne
};

// Taps for count destination positions over a source of sourceSize: the
// position i * (sourceSize - 1) / count, split exactly in 64-bit integers.
std::vector<TTap> MakeTaps(int32_t count, int32_t sourceSize) {
  std::vector<TTap> taps(static_cast<size_t>(count));
  const int64_t last = sourceSize - 1;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t position = int64_t{i} * last;
    const int64_t nearIndex = position / count;
    const int64_t remainder = position % count;
    const int64_t weight = (remainder * kWeightOne + count / 2) / count;
    taps[static_cast<size_t>(i)] = {static_cast<int32_t>(nearIndex),
                                    static_cast<int32_t>(std::min(nearIndex + 1, last)),
                                    static_cast<uint32_t>(weight)};
  }
  return taps;
}

// A pixel's three channels spread into fields of 21 bits of a 64-bit word,
// so that one multiply weighs all three: a weighted channel (at most
// 255 * 4096) fits its field, and the sum of two weighted words carries
// nothing from one field into the next.
constexpr int kFieldBits = 21;
constexpr uint64_t kFieldMask = (uint64_t{1} << kFieldBits) - 1;

inline uint64_t SpreadChannels(TPixel pixel) {
  return uint64_t{pixel & 0xFFu} | (uint64_t{pixel & 0xFF00u} << (kFieldBits - 8)) |
         (uint64_t{pixel & 0xFF0000u} << (2 * kFieldBits - 16));
}

#if defined(QX_AVX2_DISPATCH)
// Eight destination columns whose near and far source pixels all lie among
// the eight from Base on: one load and two permutes fetch them. An
// enlargement makes nearly every group so; the others (the right edge, a
// reduction) are interpolated column by column.
struct TTapGroup {
  int32_t Base = 0;
  bool Fetched = false;
  std::array<int32_t, 8> Near{};
  std::array<int32_t, 8> Far{};
  // The near pixel's weight in the low 16 bits, the far one's in the high.
  std::array<uint32_t, 8> Weights{};
};

std::vector<TTapGroup> MakeTapGroups(const std::vector<TTap>& columns, int32_t sourceWidth) {
  std::vector<TTapGroup> groups((columns.size() + 7) / 8);
  for (size_t g = 0; g < groups.size(); ++g) {
    TTapGroup& group = groups[g];
    const size_t first = g * 8;
    group.Base = columns[first].Near;
    group.Fetched = first + 8 <= columns.size() && group.Base + 8 <= sourceWidth;
    for (size_t k = 0; k < 8 && group.Fetched; ++k) {
      const TTap& tap = columns[first + k];
      group.Near[k] = tap.Near - group.Base;
      group.Far[k] = tap.Far - group.Base;
      group.Weights[k] = (kWeightOne - tap.FarWeight) | (tap.FarWeight << 16);
      group.Fetched = group.Near[k] >= 0 && group.Far[k] >= 0 && group.Near[k] < 8 && group.Far[k] < 8;
    }
  }
  return groups;
}
#endif

// One source row interpolated across to the destination width, one plane
// per channel, each value scaled by kWeightOne (at most 255 * 4096).
class TAcrossRow {
 public:
  explicit TAcrossRow(size_t width) {
    for (auto& plane : Planes_) plane.resize(width);
  }

  // spread holds the source row's pixels as SpreadChannels words.
  void Interpolate(const uint64_t* spread, const std::vector<TTap>& columns) {
    uint32_t* blue = Planes_[0].data();
    uint32_t* green = Planes_[1].data();
    uint32_t* red = Planes_[2].data();
    for (size_t x = 0; x < columns.size(); ++x) {
      const TTap& tap = columns[x];
      const uint64_t weighted = spread[tap.Near] * (kWeightOne - tap.FarWeight) + spread[tap.Far] * tap.FarWeight;
      blue[x] = static_cast<uint32_t>(weighted & kFieldMask);
      green[x] = static_cast<uint32_t>((weighted >> kFieldBits) & kFieldMask);
      red[x] = static_cast<uint32_t>(weighted >> (2 * kFieldBits));
    }
  }

#if defined(QX_AVX2_DISPATCH)
  // The same values from the source row's pixels, a group of eight columns
  // at a time: each channel's near and far values side by side in 16-bit
  // halves, weighed and summed by one multiply-add.
  QX_AVX2_FUNCTION void InterpolateGroups(const TPixel* source, const std::vector<TTapGroup>& groups,
                                                        const std::vector<TTap>& columns) {
    uint32_t* blue = Planes_[0].data();
    uint32_t* green = Planes_[1].data();
    uint32_t* red = Planes_[2].data();
    const __m256i lowByte = _mm256_set1_epi32(0xFF);
    const __m256i thirdByte = _mm256_set1_epi32(0xFF0000);
    for (size_t g = 0; g < groups.size(); ++g) {
      const TTapGroup& group = groups[g];
      const size_t first = g * 8;
      if (!group.Fetched) {
        const size_t end = std::min(first + 8, columns.size());
        for (size_t x = first; x < end; ++x) InterpolateColumn(source, columns[x], x);
        continue;
      }
      const __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + group.Base));
      const __m256i nearPixels = _mm256_permutevar8x32_epi32(
          window, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group.Near.data())));
      const __m256i farPixels = _mm256_permutevar8x32_epi32(
          window, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group.Far.data())));
      const __m256i weights = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group.Weights.data()));
      const __m256i bluePairs = _mm256_or_si256(_mm256_and_si256(nearPixels, lowByte),
                                                _mm256_and_si256(_mm256_slli_epi32(farPixels, 16), thirdByte));
      const __m256i greenPairs = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(nearPixels, 8), lowByte),
                                                 _mm256_and_si256(_mm256_slli_epi32(farPixels, 8), thirdByte));
      const __m256i redPairs = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(nearPixels, 16), lowByte),
                                               _mm256_and_si256(farPixels, thirdByte));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(blue + first), _mm256_madd_epi16(bluePairs, weights));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(green + first), _mm256_madd_epi16(greenPairs, weights));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(red + first), _mm256_madd_epi16(redPairs, weights));
    }
  }
#endif

  const uint32_t* Plane(int channel) const { return Planes_[static_cast<size_t>(channel)].data(); }

 private:
  // One column from the pixels themselves, channel by channel.
  void InterpolateColumn(const TPixel* source, const TTap& tap, size_t x) {
    const TPixel nearPixel = source[tap.Near];
    const TPixel farPixel = source[tap.Far];
    for (int channel = 0; channel < kChannels; ++channel) {
      const uint32_t nearValue = (nearPixel >> (8 * channel)) & 0xFFu;
      const uint32_t farValue = (farPixel >> (8 * channel)) & 0xFFu;
      Planes_[static_cast<size_t>(channel)][x] = nearValue * (kWeightOne - tap.FarWeight) + farValue * tap.FarWeight;
    }
  }

  std::array<std::vector<uint32_t>, kChannels> Planes_;
};

// The two most recently used interpolated source rows. The destination
// rows walk down the source, so each source row is interpolated across once
// and serves every destination row that samples it.
class TAcrossRowCache {
 public:
  TAcrossRowCache(const TBitmap& source, const std::vector<TTap>& columns)
      : Source_(source),
        Columns_(columns),
        Spread_(static_cast<size_t>(source.Width())),
        Rows_{TAcrossRow(columns.size()), TAcrossRow(columns.size())} {
#if defined(QX_AVX2_DISPATCH)
    if (HasAvx2()) Groups_ = MakeTapGroups(columns, source.Width());
#endif
  }

  const TAcrossRow& Row(int32_t y) {
    ++Clock_;
    for (size_t slot = 0; slot < Rows_.size(); ++slot) {
      if (SourceRow_[slot] == y) {
        LastUse_[slot] = Clock_;
        return Rows_[slot];
      }
    }
    const size_t slot = LastUse_[0] <= LastUse_[1] ? 0 : 1;
    Interpolate(Source_.Row(y), Rows_[slot]);
    SourceRow_[slot] = y;
    LastUse_[slot] = Clock_;
    return Rows_[slot];
  }

 private:
  void Interpolate(const TPixel* sourceRow, TAcrossRow& row) {
#if defined(QX_AVX2_DISPATCH)
    if (!Groups_.empty()) return row.InterpolateGroups(sourceRow, Groups_, Columns_);
#endif
    for (size_t x = 0; x < Spread_.size(); ++x) Spread_[x] = SpreadChannels(sourceRow[x]);
    row.Interpolate(Spread_.data(), Columns_);
  }

  const TBitmap& Source_;
  const std::vector<TTap>& Columns_;
  std::vector<uint64_t> Spread_;
#if defined(QX_AVX2_DISPATCH)
  std::vector<TTapGroup> Groups_;  // empty without AVX2
#endif
  std::array<TAcrossRow, 2> Rows_;
  std::array<int32_t, 2> SourceRow_{-1, -1};
  std::array<uint64_t, 2> LastUse_{};
  uint64_t Clock_ = 0;
};

// (upper * (4096 - w) + lower * w) equals upper * 4096 + w * (lower - upper);
// the sum lies within 32 bits, so unsigned wrap-around gives it exactly.
inline uint32_t BlendChannel(uint32_t upper, uint32_t lower, uint32_t lowerWeight) {
  return ((upper << kWeightBits) + lowerWeight * (lower - upper) + kResultHalf) >> kResultShift;
}

// Two interpolated rows blended down into one destination row, packed into
// pixel words with a high byte of 0. Written once, compiled for the plain
// instruction set and, where the compiler can target it, for AVX2, whose
// 32-bit multiply of eight lanes at once the baseline lacks: the same
// integer arithmetic gives the same pixels either way.
#define QX_BLEND_ROWS_BODY                                                          \
  const uint32_t* upperBlue = upper.Plane(0);                                      \
  const uint32_t* upperGreen = upper.Plane(1);                                     \
  const uint32_t* upperRed = upper.Plane(2);                                       \
  const uint32_t* lowerBlue = lower.Plane(0);                                      \
  const uint32_t* lowerGreen = lower.Plane(1);                                     \
  const uint32_t* lowerRed = lower.Plane(2);                                       \
  for (int32_t x = 0; x < width; ++x) {                                            \
    const uint32_t blue = BlendChannel(upperBlue[x], lowerBlue[x], lowerWeight);    \
    const uint32_t green = BlendChannel(upperGreen[x], lowerGreen[x], lowerWeight); \
    const uint32_t red = BlendChannel(upperRed[x], lowerRed[x], lowerWeight);       \
    out[x] = blue | (green << 8) | (red << 16);                                     \
  }

void BlendRowsPlain(const TAcrossRow& upper, const TAcrossRow& lower, uint32_t lowerWeight, int32_t width,
                    TPixel* out) {
  QX_BLEND_ROWS_BODY
}

#if defined(QX_AVX2_DISPATCH)
QX_AVX2_FUNCTION void BlendRowsAvx2(const TAcrossRow& upper, const TAcrossRow& lower,
                                                   uint32_t lowerWeight, int32_t width, TPixel* out) {
  QX_BLEND_ROWS_BODY
}
#endif

#undef QX_BLEND_ROWS_BODY

void BlendRows(const TAcrossRow& upper, const TAcrossRow& lower, uint32_t lowerWeight, int32_t width, TPixel* out) {
#if defined(QX_AVX2_DISPATCH)
  if (HasAvx2()) return BlendRowsAvx2(upper, lower, lowerWeight, width, out);
#endif
  BlendRowsPlain(upper, lower, lowerWeight, width, out);
}

void CopyColours(const TBitmap& source, TBitmap& destination) {
  const TPixel* from = source.Data();
  TPixel* to = destination.Data();
  for (size_t i = 0; i < source.PixelCount(); ++i) to[i] = from[i] & 0x00FFFFFF;
}

}  // namespace

void ResizeBilinear(const TBitmap& source, TBitmap& destination) {
  const int32_t width = destination.Width();
  const int32_t height = destination.Height();
  if (source.Empty()) return;
  if (width == source.Width() && height == source.Height()) {
    CopyColours(source, destination);
    return;
  }
  const std::vector<TTap> columns = MakeTaps(width, source.Width());
  const std::vector<TTap> rows = MakeTaps(height, source.Height());
  TAcrossRowCache across(source, columns);
  for (int32_t y = 0; y < height; ++y) {
    const TTap& tap = rows[static_cast<size_t>(y)];
    const TAcrossRow& upper = across.Row(tap.Near);
    const TAcrossRow& lower = across.Row(tap.Far);
    BlendRows(upper, lower, tap.FarWeight, width, destination.Row(y));
  }
}

}  // namespace qx
