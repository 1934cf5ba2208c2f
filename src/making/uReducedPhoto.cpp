#include "uReducedPhoto.h"

#include <algorithm>
#include <cstdlib>

namespace qx {

TCellColour ColourOfPixel(TPixel pixel) {
  const int32_t red = static_cast<int32_t>((pixel >> 16) & 0xFF);
  const int32_t green = static_cast<int32_t>((pixel >> 8) & 0xFF);
  const int32_t blue = static_cast<int32_t>(pixel & 0xFF);
  return {red + 2 * green + blue, 2 * (red - green), red + green - 2 * blue};
}

namespace {

int32_t LightOfPixel(TPixel pixel) {
  return static_cast<int32_t>(((pixel >> 16) & 0xFF) + 2 * ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
}

}  // namespace

TReducedPhoto ReducePhoto(const TBitmap& photo) {
  TReducedPhoto reduced;
  const int32_t longSide = std::max(photo.Width(), photo.Height());
  reduced.Factor = std::max(1, (longSide + kReducedLongSide - 1) / kReducedLongSide);
  const int32_t factor = reduced.Factor;
  reduced.Width = (photo.Width() + factor - 1) / factor;
  reduced.Height = (photo.Height() + factor - 1) / factor;
  reduced.Cells.resize(static_cast<size_t>(reduced.Width) * reduced.Height);
  reduced.Roughness.resize(reduced.Cells.size());

  // Sums of one band of cells, a row of pixels at a time: three colour
  // channels and the changes of brightness.
  std::vector<int64_t> sums(static_cast<size_t>(reduced.Width) * 4);
  for (int32_t cy = 0; cy < reduced.Height; ++cy) {
    std::fill(sums.begin(), sums.end(), 0);
    const int32_t top = cy * factor;
    const int32_t bottom = std::min(top + factor, photo.Height());
    for (int32_t y = top; y < bottom; ++y) {
      const TPixel* row = photo.Row(y);
      const TPixel* below = photo.Row(std::min(y + 1, photo.Height() - 1));
      for (int32_t x = 0; x < photo.Width(); ++x) {
        const TCellColour colour = ColourOfPixel(row[x]);
        const int32_t right = LightOfPixel(row[std::min(x + 1, photo.Width() - 1)]);
        const int32_t down = LightOfPixel(below[x]);
        int64_t* sum = &sums[static_cast<size_t>(x / factor) * 4];
        sum[0] += colour.Light;
        sum[1] += colour.RedGreen;
        sum[2] += colour.YellowBlue;
        sum[3] += std::abs(right - colour.Light) + std::abs(down - colour.Light);
      }
    }
    for (int32_t cx = 0; cx < reduced.Width; ++cx) {
      const int64_t columns = std::min(factor, photo.Width() - cx * factor);
      const int64_t count = columns * (bottom - top);
      const int64_t* sum = &sums[static_cast<size_t>(cx) * 4];
      const size_t cell = static_cast<size_t>(cy) * reduced.Width + cx;
      // Integer division truncates toward zero on every compiler.
      reduced.Cells[cell] = {static_cast<int32_t>(sum[0] / count), static_cast<int32_t>(sum[1] / count),
                             static_cast<int32_t>(sum[2] / count)};
      reduced.Roughness[cell] = static_cast<int32_t>(sum[3] / count);
    }
  }
  return reduced;
}

}  // namespace qx
