// The claim of a display for one saver of a user.
// Implements: the selection's owner looked up and taken under a server
// grab, so that two savers starting at the same moment cannot both take
// it; the connection kept open to keep it.
// Leaves out: answering requests for the selection's content (nobody asks
// for one; its owner is all that counts).

#include "SdlDisplayClaim.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <string>

#include "common/uErrors.h"

namespace qx::sdl {

TSdlDisplayClaim::TSdlDisplayClaim() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) throw EQxError("Cannot open the X display");
  Display_ = display;
  const std::string name = "_QUELLMOOR_SAVER_" + std::to_string(geteuid());
  const Atom selection = XInternAtom(display, name.c_str(), False);
  // A window of ours to own the selection with (never shown).
  const Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XGrabServer(display);
  if (XGetSelectionOwner(display, selection) == None) {
    XSetSelectionOwner(display, selection, owner, CurrentTime);
    Held_ = XGetSelectionOwner(display, selection) == owner;
  }
  XUngrabServer(display);
  XSync(display, False);
  if (!Held_) {
    XCloseDisplay(display);
    Display_ = nullptr;
  }
}

TSdlDisplayClaim::~TSdlDisplayClaim() {
  if (Display_) XCloseDisplay(static_cast<Display*>(Display_));
}

}  // namespace qx::sdl
