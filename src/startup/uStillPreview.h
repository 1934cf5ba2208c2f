#pragma once
// The still preview of the display settings: the scene's picture drawn once,
// stretched into the preview window. The core extracts and loads the
// project and produces the stretched picture; the front end waits for its
// window (WaitForPreviewWindow) and copies the picture onto it.

#include <cstdint>
#include <optional>
#include <string>

#include "common/uSceneBitmap.h"

namespace qx {

class IClock;
class IMessageBox;
class ITempFiles;

// Extracts only entry 0 of the program's package to the temporary
// directory + "~QXTemp.QXP", loads it as a project (a failure is shown by
// the project through messageBox), deletes that file at once (also after a
// failed load) and returns the picture stretched by nearest neighbour to
// width x height. Nothing when there is nothing to draw: no package, a
// failed load, an empty picture or a target without area. Raises nothing.
std::optional<TBitmap> RenderStillPreview(const std::string& programPath, ITempFiles& tempFiles,
                                          IMessageBox& messageBox, int32_t width, int32_t height);

// The preview window as the front end sees it.
class IPreviewWindow {
 public:
  virtual ~IPreviewWindow() = default;
  // Whether the handle names a window at all.
  virtual bool IsWindow() = 0;
  virtual bool IsVisible() = 0;
  // Lets the application handle its pending messages.
  virtual void ProcessMessages() = 0;
};

enum class TPreviewWait { Visible, NotAWindow, TimedOut };

inline constexpr uint32_t kPreviewVisibleTimeoutMilliseconds = 5000;

// Waits until the preview window is visible, handling messages meanwhile
// (and sleeping 10 ms between tests); gives up when the handle is not a
// window, or after the timeout measured on the clock.
TPreviewWait WaitForPreviewWindow(IPreviewWindow& window, IClock& clock,
                                  uint32_t timeoutMilliseconds = kPreviewVisibleTimeoutMilliseconds);

}  // namespace qx
