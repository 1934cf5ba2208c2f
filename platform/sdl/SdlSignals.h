#pragma once
// Termination signals end the saver at once. XScreenSaver sends SIGTERM
// and destroys the saver's window in the same moment, so nothing may wait
// for the next frame (which would draw into a window that is gone): the
// handler removes the temporary directory and ends the process itself.

namespace qx::sdl {

// Installs the handler for SIGTERM, SIGINT and SIGHUP. Call it after
// SDL_Init, which installs handlers of its own that only queue a quit
// event.
void InstallTerminationHandlers();

}  // namespace qx::sdl
