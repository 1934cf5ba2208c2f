#pragma once
// Where the scene goes on a monitor other than the primary one when it is
// shown on every monitor: the frame fitted to that monitor's own size by
// the same settings as on the primary one. Stretched, it fills the monitor
// (or, proportional, the largest centred rectangle of the frame's aspect);
// not stretched, it keeps its size, centred (a larger frame shows its
// centre).

#include "saver/uSaverWindow.h"

namespace qx {

// In the monitor's own coordinates; at least 1 x 1.
TRect SceneOnMonitor(TSize frame, TSize monitor, bool stretch, bool proportional);

}  // namespace qx
