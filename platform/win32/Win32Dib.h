#pragma once
// Drawing scene bitmaps onto a device context.
// Implements: the unscaled copy of a 32-bit top-down bitmap, whole or a
// rectangle of it (SetDIBitsToDevice), the stretched copy (StretchDIBits
// with nearest-neighbour sampling), straight from the bitmap's own memory
// whatever its row pitch; and a DIB section the frames are rendered into,
// memory the system lends for the screen's pixel format.
// Leaves out: any scaling rule of the core (the core stretches where the
// result must match its own pixels exactly).

#include <windows.h>

#include "common/uFrameRect.h"
#include "common/uSceneBitmap.h"

namespace qx {

// Copies the bitmap's pixels inside rect (clipped to the bitmap) with the
// bitmap's top-left corner at (x, y), clipped by the device context. An
// empty bitmap draws nothing.
void DrawBitmapRect(HDC dc, const TBitmap& bitmap, int x, int y, const TFrameRect& rect);

// Copies the whole bitmap with its top-left corner at (x, y).
inline void DrawBitmap(HDC dc, const TBitmap& bitmap, int x, int y) {
  DrawBitmapRect(dc, bitmap, x, y, {0, 0, bitmap.Width(), bitmap.Height()});
}

// Stretches the whole bitmap over the rectangle.
void StretchBitmap(HDC dc, const TBitmap& bitmap, const RECT& target);

// A 32-bit top-down DIB section selected into a memory device context
// compatible with the screen.
class TDibSection {
 public:
  TDibSection() = default;
  ~TDibSection() { Release(); }
  TDibSection(const TDibSection&) = delete;
  TDibSection& operator=(const TDibSection&) = delete;

  // Makes one of that size; false (and none) when the system refuses.
  bool Create(int width, int height);
  void Release();

  bool Exists() const { return Dc_ != nullptr; }
  int Width() const { return Width_; }
  int Height() const { return Height_; }
  // Its pixels as a scene bitmap view; GDI has finished with them.
  TBitmap Pixels();

 private:
  HDC Dc_ = nullptr;
  HBITMAP Bitmap_ = nullptr;
  HGDIOBJ Previous_ = nullptr;
  TPixel* Bits_ = nullptr;
  int Width_ = 0;
  int Height_ = 0;
};

}  // namespace qx
