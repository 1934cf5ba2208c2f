// The "no display" refusal.
// Implements: the check of DISPLAY before SDL starts and of the driver it
// started on.
// Leaves out: opening the display (SDL and SdlXDisplay do).

#include "SdlDisplayCheck.h"

#include <cstring>

#include "common/uErrors.h"

namespace qx::sdl {

void ExpectADisplay(const std::optional<std::string>& videoDriver, const std::optional<std::string>& display) {
  if (videoDriver || display) return;
  throw EQxError("no display: DISPLAY is not set (quellmoor shows its scene on an X display; run it in a desktop "
                 "session or from XScreenSaver)");
}

bool RunsOnX11(const char* currentDriver) { return currentDriver && std::strcmp(currentDriver, "x11") == 0; }

void ExpectTheX11Driver(const std::optional<std::string>& videoDriver, const std::optional<std::string>& display,
                        const char* currentDriver, const std::string& initError) {
  const std::string shown = display ? "the X display " + *display : "an X display";
  if (!currentDriver) {
    if (videoDriver) throw EQxError("SDL_Init (SDL_VIDEODRIVER=" + *videoDriver + "): " + initError);
    throw EQxError("no display: cannot open " + shown + " (" + initError + ")");
  }
  if (videoDriver || std::strcmp(currentDriver, "x11") == 0) return;
  throw EQxError("no display: cannot open " + shown + " (SDL found only its " + currentDriver + " driver)");
}

}  // namespace qx::sdl
