#pragma once
// The scene bitmap: 32 bits per pixel, row 0 on top, direct row access.
// A pixel word holds blue in bits 0-7, green in 8-15, red in 16-23 and a
// high byte that is copied with the pixel but not interpreted.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace qx {

using TPixel = uint32_t;

constexpr TPixel kWhite = 0x00FFFFFF;

constexpr TPixel RGBPixel(uint8_t red, uint8_t green, uint8_t blue) {
  return (TPixel{red} << 16) | (TPixel{green} << 8) | TPixel{blue};
}

// Default-initialises instead of zeroing, so pixel memory that is about to
// be overwritten in full is not filled first.
template <class T>
struct TNoInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TNoInitAllocator<U>;
  };
  TNoInitAllocator() = default;
  template <class U>
  TNoInitAllocator(const TNoInitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <class U, class... TArgs>
  void construct(U* place, TArgs&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<TArgs>(args)...);
  }
};

class TBitmap {
 public:
  // The largest side and area a bitmap may take; enough for an 8K screen,
  // small enough that a crafted size never allocates gigabytes.
  static constexpr int32_t kMaxSide = 16384;
  static constexpr int64_t kMaxPixels = int64_t{64} * 1024 * 1024;

  TBitmap() = default;
  TBitmap(int32_t width, int32_t height) { SetSize(width, height); }
  TBitmap(int32_t width, int32_t height, TPixel fill) {
    SetSizeForOverwrite(width, height);
    Fill(fill);
  }

  int32_t Width() const { return Width_; }
  int32_t Height() const { return Height_; }
  bool Empty() const { return Width_ == 0 || Height_ == 0; }

  // Resizing leaves every pixel white. A negative side counts as 0; a size
  // beyond the limits above raises EQxError and leaves the bitmap as it was.
  // When the memory cannot be had, std::bad_alloc leaves it 0 x 0.
  void SetSize(int32_t width, int32_t height);
  // The same size rules, but the pixels are left undefined: for callers
  // that write every pixel before anything reads one.
  void SetSizeForOverwrite(int32_t width, int32_t height);
  void SetWidth(int32_t width) { SetSize(width, Height_); }
  void SetHeight(int32_t height) { SetSize(Width_, height); }

  // Whether a bitmap of this size may be created.
  static bool SizeAllowed(int64_t width, int64_t height);

  // Checked row access: raises EQxError "Scan line index out of range".
  TPixel* ScanLine(int32_t y);
  const TPixel* ScanLine(int32_t y) const;

  // Unchecked row access for inner loops; the caller guarantees 0 <= y < Height.
  TPixel* Row(int32_t y) {
    assert(y >= 0 && y < Height_);
    return Pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(Width_);
  }
  const TPixel* Row(int32_t y) const {
    assert(y >= 0 && y < Height_);
    return Pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(Width_);
  }

  TPixel Pixel(int32_t x, int32_t y) const { return ScanLine(y)[CheckedColumn(x)]; }
  void SetPixel(int32_t x, int32_t y, TPixel value) { ScanLine(y)[CheckedColumn(x)] = value; }

  TPixel* Data() { return Pixels_.data(); }
  const TPixel* Data() const { return Pixels_.data(); }
  size_t PixelCount() const { return Pixels_.size(); }

  void Fill(TPixel value);

  // Copies src with its top-left corner at (left, top), clipped to this bitmap.
  void Draw(const TBitmap& src, int32_t left, int32_t top);

  bool operator==(const TBitmap& other) const = default;

 private:
  int32_t CheckedColumn(int32_t x) const;

  int32_t Width_ = 0;
  int32_t Height_ = 0;
  std::vector<TPixel, TNoInitAllocator<TPixel>> Pixels_;
};

}  // namespace qx
