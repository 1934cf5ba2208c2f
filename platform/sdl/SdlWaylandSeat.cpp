// The Wayland seat check.
// Implements: reading SDL_VIDEODRIVER's first driver; asking the
// compositor's registry for a wl_seat (one round trip, then disconnected).
// Leaves out: everything else of Wayland, which SDL handles.

#include "SdlWaylandSeat.h"

#include <wayland-client.h>

#include <cstring>

#include "common/uErrors.h"

namespace qx::sdl {

namespace {

void NoteGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
}

void IgnoreRemovedGlobal(void*, wl_registry*, uint32_t) {}

}  // namespace

bool WaylandDriverFirst(const std::optional<std::string>& videoDriver) {
  if (!videoDriver) return false;
  const std::string first = videoDriver->substr(0, videoDriver->find(','));
  return first == "wayland";
}

void ExpectAWaylandSeat(const std::optional<std::string>& videoDriver) {
  if (!WaylandDriverFirst(videoDriver)) return;
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return;
  bool seat = false;
  wl_registry* registry = wl_display_get_registry(display);
  static const wl_registry_listener listener = {NoteGlobal, IgnoreRemovedGlobal};
  const bool answered = registry && wl_registry_add_listener(registry, &listener, &seat) == 0 &&
                        wl_display_roundtrip(display) >= 0;
  if (registry) wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (answered && !seat) {
    throw EQxError("the Wayland compositor offers no seat (no keyboard or pointer): SDL's Wayland driver "
                   "cannot start without one, and no input could end the saver");
  }
}

}  // namespace qx::sdl
