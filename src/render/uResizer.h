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

}  // namespace qx
