#include "Win32Dib.h"

namespace qx {

namespace {

// A 32-bit DIB header over the bitmap's rows: a negative height marks the
// rows as top-down, which is how the scene bitmap keeps them, and the pixel
// words are already blue, green, red, unused.
BITMAPINFO DibHeader(const TBitmap& bitmap) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = bitmap.Width();
  info.bmiHeader.biHeight = -bitmap.Height();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

void DrawBitmap(HDC dc, const TBitmap& bitmap, int x, int y) {
  if (bitmap.Empty()) return;
  const BITMAPINFO info = DibHeader(bitmap);
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(bitmap.Width()), static_cast<DWORD>(bitmap.Height()), 0, 0, 0,
                    static_cast<UINT>(bitmap.Height()), bitmap.Data(), &info, DIB_RGB_COLORS);
}

void StretchBitmap(HDC dc, const TBitmap& bitmap, const RECT& target) {
  if (bitmap.Empty()) return;
  const BITMAPINFO info = DibHeader(bitmap);
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, 0, 0,
                bitmap.Width(), bitmap.Height(), bitmap.Data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace qx
