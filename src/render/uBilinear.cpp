#include "render/uBilinear.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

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

  const uint32_t* Plane(int channel) const { return Planes_[static_cast<size_t>(channel)].data(); }

 private:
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
        Rows_{TAcrossRow(columns.size()), TAcrossRow(columns.size())} {}

  const TAcrossRow& Row(int32_t y) {
    ++Clock_;
    for (size_t slot = 0; slot < Rows_.size(); ++slot) {
      if (SourceRow_[slot] == y) {
        LastUse_[slot] = Clock_;
        return Rows_[slot];
      }
    }
    const size_t slot = LastUse_[0] <= LastUse_[1] ? 0 : 1;
    const TPixel* sourceRow = Source_.Row(y);
    for (size_t x = 0; x < Spread_.size(); ++x) Spread_[x] = SpreadChannels(sourceRow[x]);
    Rows_[slot].Interpolate(Spread_.data(), Columns_);
    SourceRow_[slot] = y;
    LastUse_[slot] = Clock_;
    return Rows_[slot];
  }

 private:
  const TBitmap& Source_;
  const std::vector<TTap>& Columns_;
  std::vector<uint64_t> Spread_;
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

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QX_BLEND_ROWS_AVX2 1
__attribute__((target("avx2"))) void BlendRowsAvx2(const TAcrossRow& upper, const TAcrossRow& lower,
                                                   uint32_t lowerWeight, int32_t width, TPixel* out) {
  QX_BLEND_ROWS_BODY
}

bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif

#undef QX_BLEND_ROWS_BODY

void BlendRows(const TAcrossRow& upper, const TAcrossRow& lower, uint32_t lowerWeight, int32_t width, TPixel* out) {
#if defined(QX_BLEND_ROWS_AVX2)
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
