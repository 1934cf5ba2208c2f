#pragma once
// Encoding scene bitmaps as JPEG through libjpeg-turbo: the scene tool's
// pictures and thumbnails, and the studio's, made the same way.

#include "common/uSceneBitmap.h"
#include "scene/uByteWriter.h"

namespace qx {

struct TJpegOptions {
  int Quality = 90;          // 1..100
  bool Progressive = false;  // a progressive frame instead of a baseline one
  bool Grey = false;         // one grey component instead of three colours
};

// JFIF of the bitmap; baseline colour unless the options say otherwise.
TBytes EncodeJpeg(const TBitmap& bitmap, const TJpegOptions& options);
inline TBytes EncodeJpeg(const TBitmap& bitmap, int quality) {
  return EncodeJpeg(bitmap, TJpegOptions{.Quality = quality});
}

}  // namespace qx
