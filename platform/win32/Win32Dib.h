#pragma once
// Drawing scene bitmaps onto a device context.
// Implements: the unscaled and the stretched copy of a 32-bit top-down
// bitmap (SetDIBitsToDevice, StretchDIBits with nearest-neighbour
// sampling), straight from the bitmap's own memory.
// Leaves out: any scaling rule of the core (the core stretches where the
// result must match its own pixels exactly).

#include <windows.h>

#include "common/uSceneBitmap.h"

namespace qx {

// Copies the bitmap with its top-left corner at (x, y), clipped by the
// device context. An empty bitmap draws nothing.
void DrawBitmap(HDC dc, const TBitmap& bitmap, int x, int y);

// Stretches the whole bitmap over the rectangle.
void StretchBitmap(HDC dc, const TBitmap& bitmap, const RECT& target);

}  // namespace qx
