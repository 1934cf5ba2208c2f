#pragma once
// Where the system's client libraries keep their runtime files. libpulse,
// which SDL loads to probe for a sound server, makes a directory of its
// own in TMPDIR (pulse-XXXXXXXXXXXX, and a link to it in ~/.config/pulse)
// when no XDG_RUNTIME_DIR is set, as under cron, ssh or a bare xinit, and
// never removes it. Before SDL starts, the saver therefore gives such a
// session the user's runtime directory where the system has one
// (/run/user/<uid>, the user's own, mode 0700: the sound server's socket is
// there), and otherwise points libpulse at a subdirectory of the run's
// private directory, which goes with it.

#include <string>

namespace qx::sdl {

// The environment is changed only where XDG_RUNTIME_DIR is unset (or
// empty) and the library's own variable (PULSE_RUNTIME_PATH) is too.
// runtimeBase: where the users' runtime directories live ("/run/user");
// librarySubdirectory: the private directory's (TSdlTempDir). Call it
// before any other thread runs.
void KeepClientLibrariesInside(const std::string& runtimeBase, const std::string& librarySubdirectory);

}  // namespace qx::sdl
