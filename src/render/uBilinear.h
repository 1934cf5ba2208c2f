#pragma once
// A 24-bit working image (three bytes per pixel: blue, green, red) and its
// smooth resize by bilinear interpolation, used when fitting the picture.

#include <cstdint>
#include <vector>

#include "common/uSceneBitmap.h"

namespace qx {

struct TRgbImage {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Bytes;  // rows top down, Width * 3 bytes each, no padding

  uint8_t* Row(int32_t y) { return Bytes.data() + static_cast<size_t>(y) * RowBytes(); }
  const uint8_t* Row(int32_t y) const { return Bytes.data() + static_cast<size_t>(y) * RowBytes(); }
  size_t RowBytes() const { return static_cast<size_t>(Width) * 3; }
};

// The colour bytes of every pixel; the high byte is dropped.
TRgbImage RgbCopy(const TBitmap& bitmap);

// Resamples source into destination at destination's size; each written
// pixel's high byte is 0. An empty source leaves destination as it is.
// Destination column x samples the source at x * (W - 1) / width, row y at
// y * (H - 1) / height; the four neighbours are weighted by the fractional
// parts, the right and lower neighbours clamped to the last column and row.
// Equal sizes give an exact copy of the colour bytes.
//
// The weights are fixed point with 12 fractional bits, each rounded to the
// nearest step, and each channel is rounded to the nearest integer with
// halves up (the two passes multiply exactly, so their order does not
// matter), so a result is within one level of the exact interpolation
// and equal to it when the weights are multiples of 1/4096.
void ResizeBilinear(const TRgbImage& source, TBitmap& destination);

}  // namespace qx
