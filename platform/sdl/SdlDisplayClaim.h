#pragma once
// One saver per user and display, as on Windows: a saver that would cover
// the screen (full screen or windowed) first claims the display for its
// user. The claim is an X selection named after the user
// (_QUELLMOOR_SAVER_<uid>), owned on a connection of its own: the X
// server gives it up by itself when the process ends, however it ends
// (SIGKILL too), so a killed saver never keeps the next one out, and
// nothing is left on disk. A hack drawing into XScreenSaver's window (one
// per monitor) claims nothing.

#include <string>

namespace qx::sdl {

class TSdlDisplayClaim {
 public:
  // Claims the display of $DISPLAY. Held() is false when another process
  // of this user holds it already. Raises EQxError when the display cannot
  // be opened.
  TSdlDisplayClaim();
  ~TSdlDisplayClaim();
  TSdlDisplayClaim(const TSdlDisplayClaim&) = delete;
  TSdlDisplayClaim& operator=(const TSdlDisplayClaim&) = delete;

  bool Held() const { return Held_; }

 private:
  void* Display_ = nullptr;  // Xlib's Display, kept open while the claim holds
  bool Held_ = false;
};

}  // namespace qx::sdl
