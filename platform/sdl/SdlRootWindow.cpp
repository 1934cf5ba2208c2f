// The X display's root window.
// Implements: one query through Xlib. Leaves out: everything else of X,
// which SDL handles.

#include "SdlRootWindow.h"

#include <X11/Xlib.h>

#include "common/uErrors.h"

namespace qx::sdl {

uint64_t RootWindowOfDisplay() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) throw EQxError("-root: cannot open the X display");
  const uint64_t root = DefaultRootWindow(display);
  XCloseDisplay(display);
  return root;
}

}  // namespace qx::sdl
