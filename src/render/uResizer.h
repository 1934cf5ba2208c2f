#pragma once
// Fits a loaded scene to a target size before the wave generator sees it:
// the picture is resampled bilinearly, the mask by nearest neighbour, and
// the wave records' Amplitude and Jitter are rescaled.

#include <cstdint>

#include "scene/uQXProject.h"

namespace qx {

// With proportional set, the target shrinks to the largest box of the
// picture's aspect ratio inside width x height. An empty picture, a target
// without area, or a fitted size beyond TBitmap's limits leaves the project
// unchanged; nothing is raised.
void FitPicture(bool proportional, TProject& project, int32_t width, int32_t height);

// The same from a picture and mask held elsewhere, into the project (its
// own picture and mask are replaced; where no fit is made they are copied
// as they are): a caller that keeps the scene at full size never copies
// it whole just to fit it.
void FitPicture(bool proportional, const TBitmap& picture, const TBitmap& mask, TProject& project, int32_t width,
                int32_t height);

}  // namespace qx
