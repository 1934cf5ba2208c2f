#pragma once
// The smooth resize of a picture by bilinear interpolation, used when
// fitting the picture to the screen.

#include "common/uSceneBitmap.h"

namespace qx {

// Resamples the colour bytes of source into destination at destination's
// size; the high byte of source is not read and each written pixel's high
// byte is 0. An empty source leaves destination as it is. Destination
// column x samples the source at x * (W - 1) / width, row y at
// y * (H - 1) / height; the four neighbours are weighted by the fractional
// parts, the right and lower neighbours clamped to the last column and row.
// Equal sizes give an exact copy of the colour bytes.
//
// The weights are fixed point with 12 fractional bits, each rounded to the
// nearest step, and each channel is rounded to the nearest integer with
// halves up. The two passes multiply exactly (the rounding comes once, at
// the end), so their order does not change a result: a result is within
// one level of the exact interpolation and equal to it when the weights
// are multiples of 1/4096.
void ResizeBilinear(const TBitmap& source, TBitmap& destination);

}  // namespace qx
