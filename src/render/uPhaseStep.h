#pragma once
// The phase a wave record moves by in one frame, shared by the wave
// generator and the seamless-loop count. Kept inline and apart so that the
// savers, which only need the step, do not link the loop count.

#include <cstdint>

#include "common/uMath.h"
#include "scene/uSceneRecords.h"

namespace qx {

// PhaseStep * (Speed / 100), rounded; both factors come from files and
// settings, so the product is taken in double and saturates. 0 for a region
// that stands still (Period 0).
inline int64_t PhaseStepPerFrame(const TWaveParam& wave, int32_t speed) {
  if (wave.Period == 0) return 0;
  return RoundToInt64(static_cast<double>(wave.PhaseStep) * (static_cast<double>(speed) / 100.0));
}

}  // namespace qx
