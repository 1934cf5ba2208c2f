#pragma once
// Paces an animation to at most one frame per 32 ms by the tick counter:
// after a frame, sleep until 32 ms have passed since the previous frame's
// stamp, then stamp again. The arithmetic wraps in 32 bits and the wait is
// taken as signed, so the counter passing 2^32 changes nothing, and a frame
// that took longer than 32 ms is followed at once. The first stamp is 0, so
// the first frame on a clock that has run for a while never sleeps.

#include <cstdint>

#include "common/uClock.h"

namespace qx {

class TFramePacer {
 public:
  static constexpr uint32_t kFrameMilliseconds = 32;

  // The sleep owed after a frame finished at tick now.
  static int32_t WaitAfter(uint32_t lastFrameTick, uint32_t now) {
    return static_cast<int32_t>(lastFrameTick + kFrameMilliseconds - now);
  }

  // Sleeps what is owed, then stamps the tick read after the sleep.
  void EndFrame(IClock& clock) {
    const int32_t wait = WaitAfter(LastFrameTick_, clock.TickCount());
    if (wait > 0) clock.Sleep(static_cast<uint32_t>(wait));
    LastFrameTick_ = clock.TickCount();
  }

  uint32_t LastFrameTick() const { return LastFrameTick_; }
  void SetLastFrameTick(uint32_t tick) { LastFrameTick_ = tick; }

 private:
  uint32_t LastFrameTick_ = 0;
};

}  // namespace qx
