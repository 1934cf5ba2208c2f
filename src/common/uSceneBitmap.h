#pragma once
// The scene bitmap: 32 bits per pixel, row 0 on top, direct row access.
// A pixel word holds blue in bits 0-7, green in 8-15, red in 16-23 and a
// high byte that is copied with the pixel but not interpreted.
//
// A bitmap either owns its pixels (rows packed one after the other) or is a
// view of memory someone else owns, such as a window's pixels, whose rows
// lie Pitch() pixels apart. Copying any bitmap gives one that owns a packed
// copy of the pixels.
//
// A large bitmap's own pixels start on a 64-byte line, at a page offset of
// their own (see PlacedStart): streamed rows then fill whole lines, and the
// picture and a frame do not meet in the low address bits.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "common/uArrayMemory.h"

namespace qx {

using TPixel = uint32_t;

constexpr TPixel kWhite = 0x00FFFFFF;

constexpr TPixel RGBPixel(uint8_t red, uint8_t green, uint8_t blue) {
  return (TPixel{red} << 16) | (TPixel{green} << 8) | TPixel{blue};
}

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
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);
  TBitmap(TBitmap&& other) noexcept;
  TBitmap& operator=(TBitmap&& other) noexcept;
  ~TBitmap() = default;

  // A view of width x height pixels whose row y starts at first + y * pitch;
  // the memory stays the caller's and must outlive the view. Raises
  // EQxError when the size is not allowed, the pitch is below the width or
  // the memory is missing.
  static TBitmap View(TPixel* first, int32_t width, int32_t height, int32_t pitch);

  int32_t Width() const { return Width_; }
  int32_t Height() const { return Height_; }
  // Pixels from the start of one row to the start of the next.
  int32_t Pitch() const { return Pitch_; }
  bool Empty() const { return Width_ == 0 || Height_ == 0; }
  bool OwnsPixels() const { return !View_; }

  // Resizing leaves every pixel white. A negative side counts as 0; a size
  // beyond the limits above raises EQxError and leaves the bitmap as it was.
  // When the memory cannot be had, std::bad_alloc leaves it 0 x 0. A view
  // that is resized lets go of its memory and owns new pixels.
  void SetSize(int32_t width, int32_t height);
  // The same size rules, but the pixels are left undefined: for callers
  // that write every pixel before anything reads one.
  void SetSizeForOverwrite(int32_t width, int32_t height);

  // Whether a bitmap of this size may be created.
  static bool SizeAllowed(int64_t width, int64_t height);

  // Checked row access: raises EQxError "Scan line index out of range".
  TPixel* ScanLine(int32_t y);
  const TPixel* ScanLine(int32_t y) const;

  // Unchecked row access for inner loops; the caller guarantees 0 <= y < Height.
  TPixel* Row(int32_t y) {
    assert(y >= 0 && y < Height_);
    return First_ + static_cast<size_t>(y) * static_cast<size_t>(Pitch_);
  }
  const TPixel* Row(int32_t y) const {
    assert(y >= 0 && y < Height_);
    return First_ + static_cast<size_t>(y) * static_cast<size_t>(Pitch_);
  }

  TPixel Pixel(int32_t x, int32_t y) const { return ScanLine(y)[CheckedColumn(x)]; }
  void SetPixel(int32_t x, int32_t y, TPixel value) { ScanLine(y)[CheckedColumn(x)] = value; }

  // The first row. The rows follow one another without a gap only when
  // Pitch() equals Width(), as in every bitmap that owns its pixels.
  TPixel* Data() { return First_; }
  const TPixel* Data() const { return First_; }
  size_t PixelCount() const { return static_cast<size_t>(Width_) * static_cast<size_t>(Height_); }

  void Fill(TPixel value);

  // Copies src with its top-left corner at (left, top), clipped to this bitmap.
  void Draw(const TBitmap& src, int32_t left, int32_t top);

  // The same size and the same pixels, wherever they are kept.
  bool operator==(const TBitmap& other) const;

 private:
  int32_t CheckedColumn(int32_t x) const;
  void CopyPixelsOf(const TBitmap& other);
  void Release();

  int32_t Width_ = 0;
  int32_t Height_ = 0;
  int32_t Pitch_ = 0;
  TPixel* First_ = nullptr;
  bool View_ = false;
  std::vector<TPixel, TNoInitAllocator<TPixel>> Pixels_;
};

}  // namespace qx
