#pragma once
// The seam between the saver session and the window it animates. The Win32
// front end implements it over a popup window, the SDL front end over an
// SDL window; tests record the calls. The session decides every rule (when
// to go full screen, where to draw, when to close); the window only does it.

#include <cstdint>
#include <string>

#include "common/uSceneBitmap.h"

namespace qx {

struct TSize {
  int32_t Width = 0;
  int32_t Height = 0;
  bool operator==(const TSize&) const = default;
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool operator==(const TRect&) const = default;
};

class ISaverWindow {
 public:
  virtual ~ISaverWindow() = default;

  // The primary monitor's size in pixels.
  virtual TSize PrimaryScreenSize() = 0;

  // Moves and sizes the window's outer rectangle, in screen coordinates.
  virtual void Place(const TRect& outer) = 0;

  // The window's current outer size (a windowed saver may be resized by
  // the user).
  virtual TSize OuterSize() = 0;

  // Full screen: no task-bar button, always on top of every other window.
  virtual void EnterFullScreen() = 0;

  // One step of the system's cursor display counter: false hides the
  // cursor, true shows it again. The session pairs its calls.
  virtual void ShowCursor(bool show) = 0;

  // Tells the system that a screen saver runs (true) or no longer runs
  // (false); the session calls it only on the Windows 95, 98 and ME family.
  virtual void SetScreenSaverRunning(bool running) = 0;

  virtual void SetCaption(const std::string& caption) = 0;

  // Draws the frame unscaled with its top-left corner at (x, y) of the
  // client area, clipped to it; x and y may be negative. What the frame
  // does not cover stays black.
  virtual void DrawFrame(const TBitmap& frame, int32_t x, int32_t y) = 0;

  // Lets the pending window messages be handled now. The handlers may call
  // back into the session, which may close meanwhile.
  virtual void ProcessMessages() = 0;

  // Destroys the window without asking the session again; the message
  // loop then ends. Called once, after the session has cleaned up.
  virtual void Close() = 0;
};

}  // namespace qx
