#include "common/uSceneBitmap.h"

#include <algorithm>
#include <string>

#include "common/uErrors.h"

namespace qx {

bool TBitmap::SizeAllowed(int64_t width, int64_t height) {
  width = std::max<int64_t>(width, 0);
  height = std::max<int64_t>(height, 0);
  return width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

void TBitmap::SetSize(int32_t width, int32_t height) {
  SetSizeForOverwrite(width, height);
  Fill(kWhite);
}

void TBitmap::SetSizeForOverwrite(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (!SizeAllowed(width, height)) {
    throw EQxError("Bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels is too large");
  }
  // The old pixels go first, so that old and new storage are never held at
  // once; until the new storage is there the bitmap is a consistent 0 x 0,
  // which is what a failed allocation (std::bad_alloc) leaves.
  decltype(Pixels_)().swap(Pixels_);
  Width_ = 0;
  Height_ = 0;
  Pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  Width_ = width;
  Height_ = height;
}

TPixel* TBitmap::ScanLine(int32_t y) {
  if (y < 0 || y >= Height_) throw EQxError("Scan line index out of range");
  return Row(y);
}

const TPixel* TBitmap::ScanLine(int32_t y) const {
  if (y < 0 || y >= Height_) throw EQxError("Scan line index out of range");
  return Row(y);
}

int32_t TBitmap::CheckedColumn(int32_t x) const {
  if (x < 0 || x >= Width_) throw EQxError("Pixel column index out of range");
  return x;
}

void TBitmap::Fill(TPixel value) { std::fill(Pixels_.begin(), Pixels_.end(), value); }

void TBitmap::Draw(const TBitmap& src, int32_t left, int32_t top) {
  const int64_t x0 = std::max<int64_t>(left, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{left} + src.Width_, Width_);
  const int64_t y0 = std::max<int64_t>(top, 0);
  const int64_t y1 = std::min<int64_t>(int64_t{top} + src.Height_, Height_);
  if (x0 >= x1) return;
  for (int64_t y = y0; y < y1; ++y) {
    const TPixel* from = src.Row(static_cast<int32_t>(y - top)) + (x0 - left);
    std::copy(from, from + (x1 - x0), Row(static_cast<int32_t>(y)) + x0);
  }
}

}  // namespace qx
