#pragma once
// Draws one bitmap over the whole of another by nearest-neighbour sampling,
// as the toolkit's stretched draw does on displays of more than 8 bits per
// pixel: the still preview, the dialog's preview box and the windowed saver.

#include "common/uSceneBitmap.h"

namespace qx {

// Every pixel (x, y) of target takes source pixel (x * sw / tw, y * sh / th).
// An empty source or target leaves target unchanged.
void StretchDraw(const TBitmap& source, TBitmap& target);

}  // namespace qx
