#pragma once
// What the saver asks the X display itself, beyond SDL: its root window
// (for -root without a window from XScreenSaver) and its monitors as RandR
// lists them, logical monitors included (SDL lists only the outputs).
// Xlib's header stays in SdlXDisplay.cpp: its macros (Status, Bool, None)
// clash with ordinary names.

#include <cstdint>
#include <optional>
#include <vector>

#include "saver/uSaverWindow.h"

namespace qx::sdl {

// Raises EQxError when the display cannot be opened.
uint64_t RootWindowOfDisplay();

// Whether the X window exists, asked without letting Xlib end the process
// over an invalid id. Raises EQxError when the display cannot be opened.
bool WindowExists(uint64_t windowId);

// The monitors, the primary one first; empty when the display cannot be
// opened or has no RandR 1.5 (the caller then asks SDL). Raises nothing.
std::vector<TRect> MonitorsOfDisplay();

// The process id of the X server, asked of the connection's local socket;
// nothing for a server over the network or a display that cannot be opened.
std::optional<int> XServerProcessId();

}  // namespace qx::sdl
