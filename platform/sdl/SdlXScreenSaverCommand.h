#pragma once
// `quellmoor --add-to-xscreensaver` for the user who runs it: their
// ~/.xscreensaver gains Quellmoor (SdlXScreenSaverList); what was done is
// said on standard output, a failure on standard error.

namespace qx::sdl {

// The program's exit status: 0 when Quellmoor is on the list, 1 otherwise.
int AddToUsersXScreenSaver();

}  // namespace qx::sdl
