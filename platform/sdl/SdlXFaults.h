#pragma once
// What ends the saver when its X display fails it: a connection that is
// lost (the server killed, the session ended) and a request the server
// refuses (most often a drawing into a window someone else destroyed: the
// --window-id window of a settings tool's preview). Xlib's own handlers
// would print in its words ("XIO: fatal IO error 11", "BadDrawable ...
// X_ShmPutImage") and call exit(); ours say it in the saver's words
// ("quellmoor: the display :0 was closed", "quellmoor: the window 0x1a00002
// on the display :0 was closed"), remove the private directory and end
// the process with exit status 1 at once, without running anything that
// could talk to the display again.

#include <string>

namespace qx::sdl {

// Installs the handlers for every connection of the process. Call only
// when SDL runs on its X11 driver, after SDL_Init (whose own handlers they
// replace). displayName: $DISPLAY, for the message.
void EndOnXFaults(const std::string& displayName);

}  // namespace qx::sdl
