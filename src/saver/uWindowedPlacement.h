#pragma once
// Where the saver's ordinary window goes (the windowed mode): the
// picture's own size when it fits in 80% of the screen's width and height,
// else scaled down to fit there with its aspect kept; centred on the
// screen either way, so that no edge of it lies off screen.

#include "saver/uSaverWindow.h"

namespace qx {

// The share of the screen's width and height the window may take, as a
// fraction.
inline constexpr int32_t kWindowedScreenShareNumerator = 4;
inline constexpr int32_t kWindowedScreenShareDenominator = 5;

// In the screen's coordinates; at least 1 x 1 for any picture and screen.
TRect WindowedPlacement(TSize picture, TSize screen);

}  // namespace qx
