#pragma once
// The root window of the X display, for -root when XScreenSaver has given
// no window of its own. Xlib's header stays in SdlRootWindow.cpp: its
// macros (Status, Bool, None) clash with ordinary names.

#include <cstdint>

namespace qx::sdl {

// Raises EQxError when the display cannot be opened.
uint64_t RootWindowOfDisplay();

}  // namespace qx::sdl
