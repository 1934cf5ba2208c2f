#include "scene/uThumbnail.h"

#include <algorithm>

namespace qx {

namespace {

// The source span [first, last) that destination index i of count covers.
void SourceSpan(int32_t i, int32_t count, int32_t sourceSize, int32_t& first, int32_t& last) {
  first = static_cast<int32_t>(int64_t{i} * sourceSize / count);
  last = static_cast<int32_t>(int64_t{i + 1} * sourceSize / count);
  first = std::min(first, sourceSize - 1);
  last = std::max(last, first + 1);
}

TPixel AverageOf(const TBitmap& source, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  uint64_t red = 0, green = 0, blue = 0;
  for (int32_t y = y0; y < y1; ++y) {
    const TPixel* row = source.Row(y);
    for (int32_t x = x0; x < x1; ++x) {
      red += (row[x] >> 16) & 0xFF;
      green += (row[x] >> 8) & 0xFF;
      blue += row[x] & 0xFF;
    }
  }
  const uint64_t count = static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
  const auto mean = [count](uint64_t sum) { return static_cast<uint8_t>((sum + count / 2) / count); };
  return RGBPixel(mean(red), mean(green), mean(blue));
}

}  // namespace

TBitmap DownscaleByArea(const TBitmap& source, int32_t width, int32_t height) {
  TBitmap result(width, height);
  if (source.Empty()) return result;
  for (int32_t y = 0; y < height; ++y) {
    int32_t y0, y1;
    SourceSpan(y, height, source.Height(), y0, y1);
    TPixel* row = result.Row(y);
    for (int32_t x = 0; x < width; ++x) {
      int32_t x0, x1;
      SourceSpan(x, width, source.Width(), x0, x1);
      row[x] = AverageOf(source, x0, x1, y0, y1);
    }
  }
  return result;
}

}  // namespace qx
