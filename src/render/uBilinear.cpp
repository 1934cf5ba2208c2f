#include "render/uBilinear.h"

#include <algorithm>

namespace qx {

namespace {

constexpr int kWeightBits = 12;
constexpr uint32_t kWeightOne = 1u << kWeightBits;
// Two weighted passes leave 2 * kWeightBits fractional bits; 255 * 4096 * 4096
// plus this half step still fits 32 bits.
constexpr int kResultShift = 2 * kWeightBits;
constexpr uint32_t kResultHalf = 1u << (kResultShift - 1);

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

// Two source rows blended down into one row of source width, each channel
// scaled by kWeightOne.
void BlendRows(const uint8_t* upper, const uint8_t* lower, uint32_t lowerWeight, size_t count,
               uint32_t* out) {
  const uint32_t upperWeight = kWeightOne - lowerWeight;
  for (size_t i = 0; i < count; ++i) out[i] = upper[i] * upperWeight + lower[i] * lowerWeight;
}

// One blended row interpolated across to the destination width and packed
// into pixel words with a high byte of 0.
void InterpolateRow(const uint32_t* blended, const std::vector<TTap>& columns, TPixel* out) {
  for (const TTap& tap : columns) {
    const uint32_t* nearPixel = blended + static_cast<size_t>(tap.Near) * 3;
    const uint32_t* farPixel = blended + static_cast<size_t>(tap.Far) * 3;
    const uint32_t farWeight = tap.FarWeight;
    const uint32_t nearWeight = kWeightOne - farWeight;
    const uint32_t blue = (nearPixel[0] * nearWeight + farPixel[0] * farWeight + kResultHalf) >> kResultShift;
    const uint32_t green = (nearPixel[1] * nearWeight + farPixel[1] * farWeight + kResultHalf) >> kResultShift;
    const uint32_t red = (nearPixel[2] * nearWeight + farPixel[2] * farWeight + kResultHalf) >> kResultShift;
    *out++ = blue | (green << 8) | (red << 16);
  }
}

void CopyColours(const TRgbImage& source, TBitmap& destination) {
  for (int32_t y = 0; y < source.Height; ++y) {
    const uint8_t* from = source.Row(y);
    TPixel* to = destination.Row(y);
    for (int32_t x = 0; x < source.Width; ++x, from += 3) {
      to[x] = TPixel{from[0]} | (TPixel{from[1]} << 8) | (TPixel{from[2]} << 16);
    }
  }
}

}  // namespace

TRgbImage RgbCopy(const TBitmap& bitmap) {
  TRgbImage image{bitmap.Width(), bitmap.Height(), {}};
  image.Bytes.resize(image.RowBytes() * static_cast<size_t>(image.Height));
  for (int32_t y = 0; y < image.Height; ++y) {
    const TPixel* from = bitmap.Row(y);
    uint8_t* to = image.Row(y);
    for (int32_t x = 0; x < image.Width; ++x, to += 3) {
      to[0] = static_cast<uint8_t>(from[x]);
      to[1] = static_cast<uint8_t>(from[x] >> 8);
      to[2] = static_cast<uint8_t>(from[x] >> 16);
    }
  }
  return image;
}

void ResizeBilinear(const TRgbImage& source, TBitmap& destination) {
  const int32_t width = destination.Width();
  const int32_t height = destination.Height();
  if (source.Width <= 0 || source.Height <= 0) return;
  if (width == source.Width && height == source.Height) {
    CopyColours(source, destination);
    return;
  }
  const std::vector<TTap> columns = MakeTaps(width, source.Width);
  const std::vector<TTap> rows = MakeTaps(height, source.Height);
  std::vector<uint32_t> blended(source.RowBytes());
  for (int32_t y = 0; y < height; ++y) {
    const TTap& tap = rows[static_cast<size_t>(y)];
    BlendRows(source.Row(tap.Near), source.Row(tap.Far), tap.FarWeight, blended.size(), blended.data());
    InterpolateRow(blended.data(), columns, destination.Row(y));
  }
}

}  // namespace qx
