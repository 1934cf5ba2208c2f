// The X display's faults in the saver's words.
// Implements: Xlib's I/O error handler and protocol error handler, each
// writing one line to standard error, removing the private directory
// (TSdlTempDir::RemoveOnSignal) and calling _exit(1).
// Leaves out: errors SDL and SdlXDisplay expect and catch with handlers of
// their own for a single request; those put ours back afterwards.

#include "SdlXFaults.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "SdlTempDir.h"

namespace qx::sdl {

namespace {

constexpr size_t kTextCapacity = 512;
char DisplayName[256];
char ConnectionLostText[kTextCapacity];

void WriteText(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = write(STDERR_FILENO, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<size_t>(written);
  }
}

[[noreturn]] void EndNow(const char* text) {
  WriteText(text);
  TSdlTempDir::RemoveOnSignal();
  _exit(1);
}

// Xlib ends the process itself if this returns; it never does.
int OnConnectionLost(Display*) { EndNow(ConnectionLostText); }

int OnRequestRefused(Display* display, XErrorEvent* error) {
  char reason[128] = "";
  XGetErrorText(display, error->error_code, reason, sizeof reason);
  char text[kTextCapacity];
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    std::snprintf(text, sizeof text, "quellmoor: the window 0x%lx on the display %s was closed (%s)\n",
                  static_cast<unsigned long>(error->resourceid), DisplayName, reason);
  } else {
    std::snprintf(text, sizeof text, "quellmoor: the display %s refused a request (%s, request code %d)\n",
                  DisplayName, reason, static_cast<int>(error->request_code));
  }
  EndNow(text);
}

}  // namespace

void EndOnXFaults(const std::string& displayName) {
  std::snprintf(DisplayName, sizeof DisplayName, "%s", displayName.empty() ? "(unnamed)" : displayName.c_str());
  std::snprintf(ConnectionLostText, sizeof ConnectionLostText, "quellmoor: the display %s was closed\n", DisplayName);
  XSetIOErrorHandler(OnConnectionLost);
  XSetErrorHandler(OnRequestRefused);
}

}  // namespace qx::sdl
