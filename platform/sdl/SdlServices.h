#pragma once
// The small seams of the core on Linux: the clock and the message box. (The
// close check needs none: the core's TNoPasswordCheck allows every close.)

#include <cstdint>
#include <string>

#include "common/uClock.h"
#include "common/uMessageBox.h"

namespace qx::sdl {

// Milliseconds of the monotonic clock, wrapping like a 32-bit tick count.
class TSdlClock : public IClock {
 public:
  uint32_t TickCount() override;
  void Sleep(uint32_t milliseconds) override;
};

// Writes the message to standard error: a saver covering the screen (or
// drawing into XScreenSaver's window) has nobody to click a box away.
class TStderrMessageBox : public IMessageBox {
 public:
  void Show(const std::string& title, const std::string& text, TMessageIcon icon) override;
};


}  // namespace qx::sdl
