#pragma once
// The saver's window on Windows.
// Implements: ISaverWindow over one window, a borderless topmost popup with
// no task-bar button (full screen) or an ordinary framed window (the
// program named ".EXE"); one black topmost popup over every other monitor,
// which shows the scene fitted to it when the session draws it there;
// frames copied straight from the generator's bitmap (SetDIBitsToDevice);
// the message loop that calls the session's frame routine whenever the
// queue is empty (PeekMessage); mouse, button and key messages forwarded to
// the session; the close box and close messages turned into close
// requests; the display-off notification (GUID_CONSOLE_DISPLAY_STATE)
// turned into the session's pause; SPI_SETSCREENSAVERRUNNING.
// Leaves out: every rule (placement, fitting, pacing, the mouse threshold,
// the close check, clean-up): those are the session's.

#include <windows.h>

#include <memory>
#include <vector>

#include "Win32Dib.h"
#include "saver/uSaverWindow.h"

namespace qx {

class TSaverSession;
class TWin32FrameLog;

class TWin32SaverWindow : public ISaverWindow {
 public:
  TWin32SaverWindow(HINSTANCE instance, bool windowed);
  ~TWin32SaverWindow() override;
  TWin32SaverWindow(const TWin32SaverWindow&) = delete;
  TWin32SaverWindow& operator=(const TWin32SaverWindow&) = delete;

  HWND Handle() const { return Window_; }

  // Shows the window, lets the session prepare the run and runs the message
  // loop until the window has closed. Returns the exit code.
  int Run(TSaverSession& session);

  TSize PrimaryScreenSize() override;
  void Place(const TRect& outer) override;
  TSize OuterSize() override;
  void EnterFullScreen() override;
  void ShowCursor(bool show) override;
  void SetScreenSaverRunning(bool running) override;
  void SetCaption(const std::string& caption) override;
  TBitmap FrameMemory(TSize size, int32_t x, int32_t y, bool& renewed) override;
  void DrawFrame(const TBitmap& frame, int32_t x, int32_t y, const TFrameChange& change) override;
  int64_t PixelsPerUpdate() override;
  std::vector<TSize> OtherMonitorSizes() override;
  void DrawOnOtherMonitor(size_t monitor, const TBitmap& frame, int32_t x, int32_t y) override;
  void ProcessMessages() override;
  void Close() override;

 private:
  // The window procedure (ForwardToOwner) hands every message here.
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Show();
  void CoverOtherMonitors();
  void RegisterDisplayNotification();
  void UnregisterDisplayNotification();
  void DestroyWindows();

  HINSTANCE Instance_;
  bool Windowed_;
  HWND Window_ = nullptr;
  HDC Dc_ = nullptr;
  std::vector<HWND> Blackouts_;
  // Shown on every monitor: where each popup's scene was drawn last (the
  // black around it is painted again when it moves).
  std::vector<RECT> OtherScenes_;
  HANDLE DisplayNotification_ = nullptr;
  TSaverSession* Session_ = nullptr;
  std::unique_ptr<TWin32FrameLog> FrameLog_;
  TSize LogScreen_;  // the screen size the log weighs frames against
  // The frames are rendered into this and sent from its memory.
  TDibSection FrameDib_;
  // The window was painted over by the system: the next frame goes whole.
  bool RepaintDue_ = true;
};

}  // namespace qx
