#pragma once
// Termination signals end the saver at once. XScreenSaver sends SIGTERM
// and destroys the saver's window in the same moment, so nothing may wait
// for the next frame (which would draw into a window that is gone): the
// handler removes the temporary directory and ends the process itself.

namespace qx::sdl {

// Installs the handler for SIGTERM, SIGINT and SIGHUP. Call it first,
// before anything it must clean is made, and with SDL told to install none
// of its own (SDL_HINT_NO_SIGNAL_HANDLERS: SDL's only queue a quit event).
void InstallTerminationHandlers();

}  // namespace qx::sdl
