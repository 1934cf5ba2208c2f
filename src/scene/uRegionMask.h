#pragma once
// The run-length region mask: each run value v stands for v div 10 pixels of
// region code v mod 10, in row order from the top; codes 1 to 4 are water.

#include <array>
#include <cstdint>

#include "common/uSceneBitmap.h"
#include "scene/uSceneRecords.h"

namespace qx {

// Pixel words of region codes 1 to 4 in the decoded mask bitmap.
inline constexpr std::array<TPixel, 4> MaskColors = {0x000000FF, 0x00FF00FF, 0x00FF0000, 0x00FFFF00};

struct TRun {
  int32_t Code;
  int32_t Length;
};

// Code and length of a run value; both truncate toward zero like C++ % and /.
TRun SplitRun(int32_t value);

// 0 for code 0, the MaskColors word for codes 1 to 4; any other code gives 0.
TPixel CodeToColor(int32_t code);

// 1 to 4 for an exact MaskColors word, else 0.
int32_t ColorToCode(TPixel word);

// Sizes the bitmap to mask[0] x mask[1] (white) and writes the runs into it.
// Raises EQxError "Scan line index out of range" when runs overflow the
// bitmap or a side is 0 or less (pixels written before stay written), and an
// EQxError naming the count when the data holds fewer than two integers (the
// bitmap is then left as it was).
void DecodeMask(const TDynIntArray& mask, TBitmap& bitmap);

// The reverse: width, height and the maximal runs of the bitmap's codes.
TDynIntArray EncodeMask(const TBitmap& bitmap);

}  // namespace qx
