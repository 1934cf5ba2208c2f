#include "Win32Dib.h"

#include <algorithm>

namespace qx {

namespace {

// A 32-bit DIB header over rows that lie pitch pixels apart: a negative
// height marks the rows as top-down, which is how the scene bitmap keeps
// them, and the pixel words are already blue, green, red, unused.
BITMAPINFO DibHeader(int32_t pitch, int32_t rows) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = pitch;
  info.bmiHeader.biHeight = -rows;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

void DrawBitmapRect(HDC dc, const TBitmap& bitmap, int x, int y, const TFrameRect& rect) {
  const int left = std::max(rect.Left, 0);
  const int right = std::min(rect.Right, bitmap.Width());
  const int top = std::max(rect.Top, 0);
  const int bottom = std::min(rect.Bottom, bitmap.Height());
  if (bitmap.Empty() || left >= right || top >= bottom) return;
  // The rectangle's rows alone, as a DIB of their own: top-down DIBs count
  // their scan lines from the bottom, which a band of its own keeps simple.
  const int rows = bottom - top;
  const BITMAPINFO info = DibHeader(bitmap.Pitch(), rows);
  SetDIBitsToDevice(dc, x + left, y + top, static_cast<DWORD>(right - left), static_cast<DWORD>(rows), left, 0, 0,
                    static_cast<UINT>(rows), bitmap.Row(top), &info, DIB_RGB_COLORS);
}

void StretchBitmap(HDC dc, const TBitmap& bitmap, const RECT& target) {
  if (bitmap.Empty()) return;
  const BITMAPINFO info = DibHeader(bitmap.Pitch(), bitmap.Height());
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, 0, 0,
                bitmap.Width(), bitmap.Height(), bitmap.Data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

bool TDibSection::Create(int width, int height) {
  Release();
  if (width <= 0 || height <= 0 || !TBitmap::SizeAllowed(width, height)) return false;
  const BITMAPINFO info = DibHeader(width, height);
  void* bits = nullptr;
  Dc_ = CreateCompatibleDC(nullptr);
  if (Dc_) Bitmap_ = CreateDIBSection(Dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!Dc_ || !Bitmap_ || !bits) {
    Release();
    return false;
  }
  Previous_ = SelectObject(Dc_, Bitmap_);
  Bits_ = static_cast<TPixel*>(bits);
  Width_ = width;
  Height_ = height;
  return true;
}

void TDibSection::Release() {
  if (Dc_ && Previous_) SelectObject(Dc_, Previous_);
  if (Bitmap_) DeleteObject(Bitmap_);
  if (Dc_) DeleteDC(Dc_);
  Dc_ = nullptr;
  Bitmap_ = nullptr;
  Previous_ = nullptr;
  Bits_ = nullptr;
  Width_ = 0;
  Height_ = 0;
}

TBitmap TDibSection::Pixels() {
  if (!Bits_) return {};
  GdiFlush();
  // 32-bit rows need no padding: the pitch is the width.
  return TBitmap::View(Bits_, Width_, Height_, Width_);
}

}  // namespace qx
