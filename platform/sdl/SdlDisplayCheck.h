#pragma once
// Whether there is a display to show the scene on. Without one SDL would
// print a complaint of its own and run on a driver that shows nothing; the
// saver says "no display" instead and ends. SDL_VIDEODRIVER set by the
// caller is a choice that stands (the sound test runs on SDL's dummy
// driver, no display needed).

#include <optional>
#include <string>

namespace qx::sdl {

// Before SDL_Init: raises EQxError ("no display: ...") when no driver was
// chosen and DISPLAY is empty or unset. The arguments are the environment's
// values (nullopt: unset).
void ExpectADisplay(const std::optional<std::string>& videoDriver, const std::optional<std::string>& display);

// Whether SDL runs its X11 driver (currentDriver: SDL_GetCurrentVideoDriver()),
// the only one whose windows and display Xlib may be asked about.
bool RunsOnX11(const char* currentDriver);

// After SDL_Init, or after it failed (initError: SDL's reason): raises
// EQxError ("no display: ...") when SDL could not start, or started on
// another driver than X11 though none was chosen.
void ExpectTheX11Driver(const std::optional<std::string>& videoDriver, const std::optional<std::string>& display,
                        const char* currentDriver, const std::string& initError);

}  // namespace qx::sdl
