#include "render/uStretch.h"

#include <cstdint>
#include <vector>

namespace qx {

void StretchDraw(const TBitmap& source, TBitmap& target) {
  if (source.Empty() || target.Empty()) return;
  const int64_t sourceWidth = source.Width();
  const int64_t sourceHeight = source.Height();
  const int64_t targetWidth = target.Width();
  const int64_t targetHeight = target.Height();
  // The source column of every target column, computed once for all rows.
  std::vector<int32_t> columns(static_cast<size_t>(targetWidth));
  for (int64_t x = 0; x < targetWidth; ++x) {
    columns[static_cast<size_t>(x)] = static_cast<int32_t>(x * sourceWidth / targetWidth);
  }
  for (int64_t y = 0; y < targetHeight; ++y) {
    const TPixel* from = source.Row(static_cast<int32_t>(y * sourceHeight / targetHeight));
    TPixel* to = target.Row(static_cast<int32_t>(y));
    for (int64_t x = 0; x < targetWidth; ++x) to[x] = from[columns[static_cast<size_t>(x)]];
  }
}

}  // namespace qx
