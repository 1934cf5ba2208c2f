#include "uReducedPhoto.h"

#include <algorithm>

namespace qx {

TCellColour ColourOfPixel(TPixel pixel) {
  const int32_t red = static_cast<int32_t>((pixel >> 16) & 0xFF);
  const int32_t green = static_cast<int32_t>((pixel >> 8) & 0xFF);
  const int32_t blue = static_cast<int32_t>(pixel & 0xFF);
  return {red + 2 * green + blue, 2 * (red - green), red + green - 2 * blue};
}

TReducedPhoto ReducePhoto(const TBitmap& photo) {
  TReducedPhoto reduced;
  const int32_t longSide = std::max(photo.Width(), photo.Height());
  reduced.Factor = std::max(1, (longSide + kReducedLongSide - 1) / kReducedLongSide);
  const int32_t factor = reduced.Factor;
  reduced.Width = (photo.Width() + factor - 1) / factor;
  reduced.Height = (photo.Height() + factor - 1) / factor;
  reduced.Cells.resize(static_cast<size_t>(reduced.Width) * reduced.Height);

  // Sums of one band of cells, a row of pixels at a time.
  std::vector<int64_t> sums(static_cast<size_t>(reduced.Width) * 3);
  for (int32_t cy = 0; cy < reduced.Height; ++cy) {
    std::fill(sums.begin(), sums.end(), 0);
    const int32_t top = cy * factor;
    const int32_t bottom = std::min(top + factor, photo.Height());
    for (int32_t y = top; y < bottom; ++y) {
      const TPixel* row = photo.Row(y);
      for (int32_t x = 0; x < photo.Width(); ++x) {
        const TCellColour colour = ColourOfPixel(row[x]);
        int64_t* sum = &sums[static_cast<size_t>(x / factor) * 3];
        sum[0] += colour.Light;
        sum[1] += colour.RedGreen;
        sum[2] += colour.YellowBlue;
      }
    }
    for (int32_t cx = 0; cx < reduced.Width; ++cx) {
      const int64_t columns = std::min(factor, photo.Width() - cx * factor);
      const int64_t count = columns * (bottom - top);
      const int64_t* sum = &sums[static_cast<size_t>(cx) * 3];
      // Integer division truncates toward zero on every compiler.
      reduced.Cells[static_cast<size_t>(cy) * reduced.Width + cx] = {
          static_cast<int32_t>(sum[0] / count), static_cast<int32_t>(sum[1] / count),
          static_cast<int32_t>(sum[2] / count)};
    }
  }
  return reduced;
}

}  // namespace qx
