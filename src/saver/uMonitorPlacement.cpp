#include "saver/uMonitorPlacement.h"

#include <algorithm>
#include <cstdint>

namespace qx {

namespace {

// a * b / c, rounded to the nearest, for positive a, b, c.
int32_t ScaledRounded(int32_t a, int32_t b, int32_t c) {
  return static_cast<int32_t>((static_cast<int64_t>(a) * b + c / 2) / c);
}

TRect Centred(int32_t width, int32_t height, TSize monitor) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  return {(monitor.Width - width) / 2, (monitor.Height - height) / 2, width, height};
}

}  // namespace

TRect SceneOnMonitor(TSize frame, TSize monitor, bool stretch, bool proportional) {
  const int32_t width = std::max(frame.Width, 1);
  const int32_t height = std::max(frame.Height, 1);
  if (!stretch) return Centred(width, height, monitor);
  if (!proportional) return Centred(monitor.Width, monitor.Height, monitor);
  // The side that reaches the monitor's edge first decides the scale.
  if (static_cast<int64_t>(width) * monitor.Height >= static_cast<int64_t>(height) * monitor.Width) {
    return Centred(monitor.Width, ScaledRounded(height, monitor.Width, width), monitor);
  }
  return Centred(ScaledRounded(width, monitor.Height, height), monitor.Height, monitor);
}

}  // namespace qx
