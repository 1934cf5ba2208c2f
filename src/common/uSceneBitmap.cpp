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

TBitmap::TBitmap(const TBitmap& other) { CopyPixelsOf(other); }

TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) CopyPixelsOf(other);
  return *this;
}

TBitmap::TBitmap(TBitmap&& other) noexcept
    : Width_(other.Width_),
      Height_(other.Height_),
      Pitch_(other.Pitch_),
      First_(other.First_),
      View_(other.View_),
      Pixels_(std::move(other.Pixels_)) {
  other.Release();
}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
  if (this == &other) return *this;
  // A moved vector keeps its storage, so First_ stays valid for owned pixels.
  Pixels_ = std::move(other.Pixels_);
  Width_ = other.Width_;
  Height_ = other.Height_;
  Pitch_ = other.Pitch_;
  First_ = other.First_;
  View_ = other.View_;
  other.Release();
  return *this;
}

TBitmap TBitmap::View(TPixel* first, int32_t width, int32_t height, int32_t pitch) {
  if (width < 0 || height < 0 || !SizeAllowed(width, height)) {
    throw EQxError("A view of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is not allowed");
  }
  if (pitch < width) throw EQxError("A view's rows are closer than its width");
  if (first == nullptr && width > 0 && height > 0) throw EQxError("A view needs pixels to look at");
  TBitmap view;
  view.Width_ = width;
  view.Height_ = height;
  view.Pitch_ = pitch;
  view.First_ = first;
  view.View_ = true;
  return view;
}

void TBitmap::Release() {
  decltype(Pixels_)().swap(Pixels_);
  Width_ = 0;
  Height_ = 0;
  Pitch_ = 0;
  First_ = nullptr;
  View_ = false;
}

void TBitmap::CopyPixelsOf(const TBitmap& other) {
  SetSizeForOverwrite(other.Width_, other.Height_);
  for (int32_t y = 0; y < Height_; ++y) std::copy(other.Row(y), other.Row(y) + Width_, Row(y));
}

bool TBitmap::operator==(const TBitmap& other) const {
  if (Width_ != other.Width_ || Height_ != other.Height_) return false;
  for (int32_t y = 0; y < Height_; ++y) {
    if (!std::equal(Row(y), Row(y) + Width_, other.Row(y))) return false;
  }
  return true;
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
  Release();
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  const bool large = count * sizeof(TPixel) >= kLargeArrayBytes;
  Pixels_.resize(large ? count + kPlacementSlack / sizeof(TPixel) : count);
  Width_ = width;
  Height_ = height;
  Pitch_ = width;
  First_ = large ? static_cast<TPixel*>(PlacedStart(Pixels_.data())) : Pixels_.data();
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

void TBitmap::Fill(TPixel value) {
  for (int32_t y = 0; y < Height_; ++y) std::fill(Row(y), Row(y) + Width_, value);
}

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
