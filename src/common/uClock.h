#pragma once
// The seam to the system clock: a wrapping millisecond tick counter and a
// sleep. The saver's frame pacing, the dialog's preview pacing and the sound
// scheduler read time only through it, so tests drive them with a fake.

#include <cstdint>

namespace qx {

class IClock {
 public:
  virtual ~IClock() = default;
  // Milliseconds since some fixed start; wraps past 2^32 like GetTickCount.
  virtual uint32_t TickCount() = 0;
  // Blocks the calling thread for about that many milliseconds.
  virtual void Sleep(uint32_t milliseconds) = 0;
};

}  // namespace qx
