#pragma once
// What the saver asks the X display itself, beyond SDL: its root window
// (for -root without a window from XScreenSaver) and its monitors as RandR
// lists them, logical monitors included (SDL lists only the outputs).
// Xlib's header stays in SdlXDisplay.cpp: its macros (Status, Bool, None)
// clash with ordinary names.

#include <cstdint>
#include <vector>

namespace qx::sdl {

struct TMonitorBounds {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
};

// Raises EQxError when the display cannot be opened.
uint64_t RootWindowOfDisplay();

// Whether the X window exists, asked without letting Xlib end the process
// over an invalid id. Raises EQxError when the display cannot be opened.
bool WindowExists(uint64_t windowId);

// The monitors, the primary one first; empty when the display cannot be
// opened or has no RandR 1.5 (the caller then asks SDL). Raises nothing.
std::vector<TMonitorBounds> MonitorsOfDisplay();

}  // namespace qx::sdl
