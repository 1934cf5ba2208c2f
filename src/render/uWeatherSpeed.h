#pragma once
// The speed factor by which snow and rain move each frame.

#include <algorithm>
#include <cstdint>

#include "scene/uSceneRecords.h"

namespace qx {

// SpeedTable[speedIndex] / 100 * speedPercent / 100 in floating point; 1 at
// index 10 and 100 percent. The index comes unchecked from the scene's
// weather record and is clamped into the table.
inline double WeatherSpeedFactor(int32_t speedIndex, int32_t speedPercent) {
  const int32_t last = static_cast<int32_t>(SpeedTable.size()) - 1;
  const int32_t index = std::clamp(speedIndex, 0, last);
  return SpeedTable[static_cast<size_t>(index)] / 100.0 * speedPercent / 100.0;
}

}  // namespace qx
