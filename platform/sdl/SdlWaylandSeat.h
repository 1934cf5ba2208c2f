#pragma once
// Whether a Wayland compositor can run the saver through SDL's Wayland
// driver. SDL 2.26's driver dereferences the compositor's seat (its
// keyboard and pointer) while it starts, so a compositor without one
// (weston's headless backend) would crash the process inside SDL_Init; and
// without a seat nothing could end the saver anyway. The saver asks first
// and says so instead.

#include <optional>
#include <string>

namespace qx::sdl {

// Whether SDL_VIDEODRIVER has SDL try its Wayland driver first.
bool WaylandDriverFirst(const std::optional<std::string>& videoDriver);

// Before SDL_Init: when SDL is to try Wayland first and the compositor
// (WAYLAND_DISPLAY) answers but offers no wl_seat, raises EQxError saying
// so. A compositor that cannot be reached is left to SDL's own message.
void ExpectAWaylandSeat(const std::optional<std::string>& videoDriver);

}  // namespace qx::sdl
