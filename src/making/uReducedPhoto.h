#pragma once
// A reduced copy of a photo for finding water in: each cell the mean colour
// of a square of pixels, in integer opponent channels that weigh a change
// of brightness and a change of hue alike, and how rough the square is.

#include <cstdint>
#include <vector>

#include "common/uSceneBitmap.h"

namespace qx {

// Brightness R + 2G + B, red against green 2(R - G), yellow against blue
// R + G - 2B: each spans 1020 steps for the 256 of a channel.
struct TCellColour {
  int32_t Light = 0;
  int32_t RedGreen = 0;
  int32_t YellowBlue = 0;
};

TCellColour ColourOfPixel(TPixel pixel);

// How far two colours lie apart: the sum of the channels' differences.
inline int32_t ColourDistance(const TCellColour& a, const TCellColour& b) {
  auto gap = [](int32_t u, int32_t v) { return u > v ? u - v : v - u; };
  return gap(a.Light, b.Light) + gap(a.RedGreen, b.RedGreen) + gap(a.YellowBlue, b.YellowBlue);
}

struct TReducedPhoto {
  int32_t Width = 0;   // cells
  int32_t Height = 0;  // cells
  int32_t Factor = 1;  // pixels on a cell's side; the last row and column may hold fewer
  std::vector<TCellColour> Cells;
  // How rough each cell is: the mean change of brightness from each of its
  // pixels to the next one on the right and the one below. Calm water is
  // smooth at the photo's own scale; gravel, grass and leaves are rough.
  std::vector<int32_t> Roughness;

  const TCellColour& At(int32_t x, int32_t y) const { return Cells[static_cast<size_t>(y) * Width + x]; }
};

// The longest side of the reduced copy, in cells: enough for the shore of a
// lake at a screen's size, few enough for the search to take milliseconds.
constexpr int32_t kReducedLongSide = 400;

// The photo reduced by the smallest whole factor that brings its long side
// to kReducedLongSide cells or fewer.
TReducedPhoto ReducePhoto(const TBitmap& photo);

}  // namespace qx
