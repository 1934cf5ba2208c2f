// Queries of the X display.
// Implements: the root window; whether a window exists; the RandR monitors
// with the primary first; the server's process id.
// Leaves out: everything else of X, which SDL handles.

#include "SdlXDisplay.h"

#include <sys/socket.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

#include "common/uErrors.h"

namespace qx::sdl {

namespace {

// The display connection for the life of one query.
class TDisplayConnection {
 public:
  TDisplayConnection() : Display_(XOpenDisplay(nullptr)) {}
  ~TDisplayConnection() {
    if (Display_) XCloseDisplay(Display_);
  }
  TDisplayConnection(const TDisplayConnection&) = delete;
  TDisplayConnection& operator=(const TDisplayConnection&) = delete;
  Display* Get() const { return Display_; }

 private:
  Display* Display_;
};

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool WindowExists(uint64_t windowId) {
  const TDisplayConnection display;
  if (!display.Get()) throw EQxError("Cannot open the X display");
  // Xlib's default handler would end the process on BadWindow.
  XSync(display.Get(), False);
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  XWindowAttributes attributes{};
  const Status found = XGetWindowAttributes(display.Get(), static_cast<Window>(windowId), &attributes);
  XSync(display.Get(), False);
  XSetErrorHandler(previous);
  return found != 0;
}

uint64_t RootWindowOfDisplay() {
  const TDisplayConnection display;
  if (!display.Get()) throw EQxError("-root: cannot open the X display");
  return DefaultRootWindow(display.Get());
}

std::vector<TRect> MonitorsOfDisplay() {
  const TDisplayConnection display;
  std::vector<TRect> monitors;
  if (!display.Get()) return monitors;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(display.Get(), &eventBase, &errorBase) ||
      !XRRQueryVersion(display.Get(), &major, &minor) || major * 100 + minor < 105) {
    return monitors;
  }
  int count = 0;
  XRRMonitorInfo* info = XRRGetMonitors(display.Get(), DefaultRootWindow(display.Get()), True, &count);
  if (!info) return monitors;
  size_t primary = 0;
  for (int i = 0; i < count; ++i) {
    if (info[i].width <= 0 || info[i].height <= 0) continue;
    if (info[i].primary) primary = monitors.size();
    monitors.push_back({info[i].x, info[i].y, info[i].width, info[i].height});
  }
  XRRFreeMonitors(info);
  if (primary < monitors.size()) std::rotate(monitors.begin(), monitors.begin() + static_cast<std::ptrdiff_t>(primary), monitors.begin() + static_cast<std::ptrdiff_t>(primary) + 1);
  return monitors;
}

std::optional<int> XServerProcessId() {
  const TDisplayConnection display;
  if (!display.Get()) return std::nullopt;
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(ConnectionNumber(display.Get()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0) {
    return std::nullopt;
  }
  return peer.pid;
}

}  // namespace qx::sdl
