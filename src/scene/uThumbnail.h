#pragma once
// The small copy of a scene's picture that project files carry beside it.

#include <cstdint>

#include "common/uSceneBitmap.h"

namespace qx {

constexpr int32_t kThumbnailWidth = 80;
constexpr int32_t kThumbnailHeight = 60;

// Each destination pixel is the average of the source pixels its area
// covers (at least one), so a large picture shrinks without aliasing. The
// high byte of the result is 0. An empty source gives a white bitmap.
TBitmap DownscaleByArea(const TBitmap& source, int32_t width, int32_t height);

// The 80 x 60 thumbnail of a picture.
inline TBitmap MakeThumbnail(const TBitmap& picture) {
  return DownscaleByArea(picture, kThumbnailWidth, kThumbnailHeight);
}

}  // namespace qx
