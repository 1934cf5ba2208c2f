#pragma once
// The seam between the saver session and the window it animates. The Win32
// front end implements it over a popup window, the SDL front end over an
// SDL window; tests record the calls. The session decides every rule (when
// to go full screen, where to draw, when to close); the window only does it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/uFrameRect.h"
#include "common/uSceneBitmap.h"
#include "render/uChangedRects.h"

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

// Which pixels of a frame differ from the frame drawn before it: all of
// them (Whole), or those inside the rectangles listed in frame
// coordinates, a short list that may overlap; and whether the frame lies
// in the memory FrameMemory lent last (InPlace).
struct TFrameChange {
  bool Whole = true;
  std::span<const TFrameRect> Rects;
  bool InPlace = false;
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

  // Full screen, the monitors besides the primary one, each one's size in
  // its own pixels; none when the window covers one screen only.
  virtual std::vector<TSize> OtherMonitorSizes() { return {}; }

  // Shows the frame unscaled with its top-left corner at (x, y) of other
  // monitor `monitor` (an index into OtherMonitorSizes), clipped to it; the
  // rest of that monitor is black.
  virtual void DrawOnOtherMonitor(size_t monitor, const TBitmap& frame, int32_t x, int32_t y) {
    (void)monitor, (void)frame, (void)x, (void)y;
  }

  // Memory a frame of that size can be rendered straight into, so that it
  // shows with its top-left corner at (x, y) of the client area: a view of
  // the window's own pixels. Empty when the frame is to be drawn from the
  // renderer's memory instead (it does not fit, the window's pixels are
  // laid out otherwise, or it has none to lend). The memory stays valid
  // until the next call; renewed tells that it is not the memory handed
  // out last time, even if it lies at the same address.
  virtual TBitmap FrameMemory(TSize size, int32_t x, int32_t y, bool& renewed) {
    (void)size, (void)x, (void)y;
    renewed = false;
    return {};
  }

  // Draws the frame unscaled with its top-left corner at (x, y) of the
  // client area, clipped to it; x and y may be negative. What the frame
  // does not cover stays black. Only the changed rectangles need to reach
  // the screen, unless the window itself was uncovered, repainted or resized
  // since the last frame. A frame InPlace needs no copy.
  virtual void DrawFrame(const TBitmap& frame, int32_t x, int32_t y, const TFrameChange& change) = 0;

  // What one more changed rectangle costs this window, as a number of
  // pixels copied: the session merges the rectangles where one update is
  // cheaper than two.
  virtual int64_t PixelsPerUpdate() { return TChangedRects::kPixelsPerUpdate; }

  // True when DrawFrame has taken all it shows from the frame by the time
  // it returns, so that the frame may change before the next DrawFrame (a
  // screen that reads it later, as batched drawing calls may, says false).
  virtual bool FrameTakenWhenDrawn() { return false; }

  // Lets the pending window messages be handled now. The handlers may call
  // back into the session, which may close meanwhile.
  virtual void ProcessMessages() = 0;

  // Destroys the window without asking the session again; the message
  // loop then ends. Called once, after the session has cleaned up.
  virtual void Close() = 0;
};

}  // namespace qx
