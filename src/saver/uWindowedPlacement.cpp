#include "saver/uWindowedPlacement.h"

#include <algorithm>
#include <cstdint>

namespace qx {

namespace {

int32_t ShareOf(int32_t length) {
  return static_cast<int32_t>(static_cast<int64_t>(length) * kWindowedScreenShareNumerator /
                              kWindowedScreenShareDenominator);
}

// a * b / c, rounded to the nearest, for positive a, b, c.
int32_t ScaledRounded(int32_t a, int32_t b, int32_t c) {
  return static_cast<int32_t>((static_cast<int64_t>(a) * b + c / 2) / c);
}

}  // namespace

TRect WindowedPlacement(TSize picture, TSize screen) {
  const int32_t pictureWidth = std::max(picture.Width, 1);
  const int32_t pictureHeight = std::max(picture.Height, 1);
  const int32_t limitWidth = std::max(ShareOf(screen.Width), 1);
  const int32_t limitHeight = std::max(ShareOf(screen.Height), 1);
  int32_t width = pictureWidth;
  int32_t height = pictureHeight;
  if (width > limitWidth || height > limitHeight) {
    // The side that reaches its limit first decides the scale.
    if (static_cast<int64_t>(pictureWidth) * limitHeight >= static_cast<int64_t>(pictureHeight) * limitWidth) {
      width = limitWidth;
      height = std::max(ScaledRounded(pictureHeight, limitWidth, pictureWidth), 1);
    } else {
      height = limitHeight;
      width = std::max(ScaledRounded(pictureWidth, limitHeight, pictureHeight), 1);
    }
  }
  return {(screen.Width - width) / 2, (screen.Height - height) / 2, width, height};
}

}  // namespace qx
