#include "Win32SaverWindow.h"

#include <cstring>
#include <string>

#include "Win32Dib.h"
#include "Win32FrameLog.h"
#include "Win32Preview.h"
#include "Win32Services.h"
#include "Win32WindowObject.h"
#include "saver/uSaverSession.h"
#include "startup/uStartupDecision.h"

namespace qx {

namespace {

constexpr char kSaverWindowClass[] = "QuellmoorSaverWindow";
constexpr char kBlackoutWindowClass[] = "QuellmoorSaverBlackout";

// The console display's power state: Data holds 0 (off), 1 (on) or 2 (dimmed).
constexpr GUID kConsoleDisplayState = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
constexpr UINT kPowerSettingChange = 0x8013;  // PBT_POWERSETTINGCHANGE

// The layout of the power broadcast's payload.
struct TPowerSetting {
  GUID PowerSetting;
  DWORD DataLength;
  UCHAR Data[1];
};

// Loaded at run time: Windows before Vista lacks these entries, and the
// saver should still start there.
using TRegisterPowerNotification = HANDLE(WINAPI*)(HANDLE, const GUID*, DWORD);
using TUnregisterPowerNotification = BOOL(WINAPI*)(HANDLE);

// Adds the rectangle of each monitor but the primary to the vector.
BOOL CALLBACK CollectOtherMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoA(monitor, &info) && !(info.dwFlags & MONITORINFOF_PRIMARY)) {
    reinterpret_cast<std::vector<RECT>*>(data)->push_back(info.rcMonitor);
  }
  return TRUE;
}

}  // namespace

TWin32SaverWindow::TWin32SaverWindow(HINSTANCE instance, bool windowed) : Instance_(instance), Windowed_(windowed) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = ForwardToOwner<TWin32SaverWindow, &TWin32SaverWindow::HandleMessage>;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kSaverWindowClass;
  RegisterClassExA(&windowClass);
  windowClass.style = 0;
  windowClass.lpszClassName = kBlackoutWindowClass;
  RegisterClassExA(&windowClass);

  const std::string title(kApplicationTitle);
  if (Windowed_) {
    Window_ = CreateWindowExA(0, kSaverWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
  } else {
    // Full screen from the start, so that showing it never flashes a frame.
    Window_ = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kSaverWindowClass, title.c_str(), WS_POPUP, 0, 0,
                              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance,
                              this);
  }
  if (Window_) Dc_ = GetDC(Window_);
  FrameLog_ = TWin32FrameLog::FromEnvironment();
  // Read once: under Wine each system metric costs two round trips to the
  // server, which the log would otherwise add to every frame it measures.
  if (FrameLog_) LogScreen_ = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

TWin32SaverWindow::~TWin32SaverWindow() {
  DestroyWindows();
  FrameLog_.reset();
}

int TWin32SaverWindow::Run(TSaverSession& session) {
  if (!Window_) return 1;
  Session_ = &session;
  // Full screen shows black at once, before the scene loads. A framed
  // window shows once the session has given it the picture's size, so that
  // it never flashes at a default size first.
  if (!Windowed_) Show();
  RegisterDisplayNotification();
  if (!session.Show()) {
    DestroyWindows();
    return 0;
  }
  if (Windowed_) Show();
  MSG message;
  for (;;) {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return static_cast<int>(message.wParam);
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (!Window_) return 0;
    bool done = true;
    session.Idle(done);
    if (done && !PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) WaitMessage();
  }
}

void TWin32SaverWindow::Show() {
  ShowWindow(Window_, SW_SHOW);
  UpdateWindow(Window_);
}

TSize TWin32SaverWindow::PrimaryScreenSize() {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void TWin32SaverWindow::Place(const TRect& outer) {
  SetWindowPos(Window_, nullptr, outer.Left, outer.Top, outer.Width, outer.Height, SWP_NOZORDER | SWP_NOACTIVATE);
}

TSize TWin32SaverWindow::OuterSize() {
  RECT rect{};
  GetWindowRect(Window_, &rect);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

void TWin32SaverWindow::EnterFullScreen() {
  SetWindowPos(Window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  CoverOtherMonitors();
  SetForegroundWindow(Window_);
}

void TWin32SaverWindow::ShowCursor(bool show) { ::ShowCursor(show ? TRUE : FALSE); }

void TWin32SaverWindow::SetScreenSaverRunning(bool running) {
  SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, running ? 1 : 0, nullptr, 0);
}

void TWin32SaverWindow::SetCaption(const std::string& caption) { SetWindowTextA(Window_, caption.c_str()); }

TBitmap TWin32SaverWindow::FrameMemory(TSize size, int32_t, int32_t, bool& renewed) {
  renewed = false;
  if (!Dc_) return {};
  if (!FrameDib_.Exists() || FrameDib_.Width() != size.Width || FrameDib_.Height() != size.Height) {
    if (!FrameDib_.Create(size.Width, size.Height)) return {};
    renewed = true;
  }
  return FrameDib_.Pixels();
}

// Only the changed rectangles, unless the window was painted over
// meanwhile. Each goes up with SetDIBitsToDevice straight from the frame's
// memory, the DIB section's when the frame was rendered in place: a call
// costs less than a BitBlt from the section's memory device context (under
// Wine about 0.75 against 2 microseconds; neither needs a second copy),
// and the pixels are copied as fast.
void TWin32SaverWindow::DrawFrame(const TBitmap& frame, int32_t x, int32_t y, const TFrameChange& change) {
  if (!Dc_) return;
  if (FrameLog_) FrameLog_->DrawStarted();
  const bool whole = change.Whole || RepaintDue_;
  RepaintDue_ = false;
  if (whole) {
    DrawBitmap(Dc_, frame, x, y);
  } else {
    for (const TFrameRect& rect : change.Rects) DrawBitmapRect(Dc_, frame, x, y, rect);
  }
  if (FrameLog_ && whole) FrameLog_->RectsSent(1, int64_t{frame.Width()} * frame.Height());
  if (FrameLog_ && !whole) {
    int64_t pixels = 0;
    for (const TFrameRect& rect : change.Rects) pixels += rect.Area();
    FrameLog_->RectsSent(change.Rects.size(), pixels);
  }
  // The log weighs the frame against a memcpy of the screen's size.
  if (FrameLog_) FrameLog_->FrameDrawn(LogScreen_.Width, LogScreen_.Height);
}

// Each changed rectangle is a GDI call of its own (SetDIBitsToDevice),
// whose fixed cost dwarfs that of copying a small rectangle's pixels.
// Measured under Wine at 1280 x 1024, a call costs about 0.75
// microseconds beside its copy, as much as copying 2,600 to 4,400 more
// pixels (0.17 to 0.29 ns each, the more the busier the memory); on
// Windows each call likewise goes through the kernel's window manager and
// a pixel copies about as fast. So rectangles merge there where a few
// thousand pixels more are cheaper than one more call; copying the whole
// frame instead of a weather frame's few hundred would cost more still.
int64_t TWin32SaverWindow::PixelsPerUpdate() { return 4096; }

std::vector<TSize> TWin32SaverWindow::OtherMonitorSizes() {
  std::vector<TSize> sizes;
  for (HWND blackout : Blackouts_) {
    RECT client{};
    GetClientRect(blackout, &client);
    sizes.push_back({client.right - client.left, client.bottom - client.top});
  }
  return sizes;
}

void TWin32SaverWindow::DrawOnOtherMonitor(size_t monitor, const TBitmap& frame, int32_t x, int32_t y) {
  if (monitor >= Blackouts_.size() || frame.Empty()) return;
  HWND blackout = Blackouts_[monitor];
  HDC dc = GetDC(blackout);
  if (!dc) return;
  OtherScenes_.resize(Blackouts_.size(), RECT{0, 0, 0, 0});
  const RECT scene{x, y, x + frame.Width(), y + frame.Height()};
  RECT& last = OtherScenes_[monitor];
  if (!EqualRect(&scene, &last)) {
    RECT client{};
    GetClientRect(blackout, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    last = scene;
  }
  DrawBitmap(dc, frame, x, y);
  ReleaseDC(blackout, dc);
}

void TWin32SaverWindow::ProcessMessages() { PumpMessages(); }

void TWin32SaverWindow::Close() { DestroyWindows(); }

void TWin32SaverWindow::CoverOtherMonitors() {
  if (!Blackouts_.empty()) return;
  std::vector<RECT> others;
  EnumDisplayMonitors(nullptr, nullptr, CollectOtherMonitor, reinterpret_cast<LPARAM>(&others));
  for (const RECT& rect : others) {
    HWND blackout = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kBlackoutWindowClass, "", WS_POPUP, rect.left,
                                    rect.top, rect.right - rect.left, rect.bottom - rect.top, Window_, nullptr,
                                    Instance_, this);
    if (!blackout) continue;
    Blackouts_.push_back(blackout);
    ShowWindow(blackout, SW_SHOWNOACTIVATE);
    UpdateWindow(blackout);
  }
}

void TWin32SaverWindow::RegisterDisplayNotification() {
  const auto registerEntry = User32Entry<TRegisterPowerNotification>("RegisterPowerSettingNotification");
  if (registerEntry) DisplayNotification_ = registerEntry(Window_, &kConsoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE);
}

void TWin32SaverWindow::UnregisterDisplayNotification() {
  if (!DisplayNotification_) return;
  if (const auto unregisterEntry = User32Entry<TUnregisterPowerNotification>("UnregisterPowerSettingNotification")) {
    unregisterEntry(DisplayNotification_);
  }
  DisplayNotification_ = nullptr;
}

void TWin32SaverWindow::DestroyWindows() {
  UnregisterDisplayNotification();
  for (HWND blackout : Blackouts_) DestroyWindow(blackout);
  Blackouts_.clear();
  OtherScenes_.clear();
  if (Window_) {
    HWND window = Window_;
    if (Dc_) ReleaseDC(window, Dc_);
    Dc_ = nullptr;
    FrameDib_.Release();
    DestroyWindow(window);
  }
}

LRESULT TWin32SaverWindow::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TSaverSession* session = Session_;
  switch (message) {
    case WM_MOUSEMOVE:
      if (session) {
        // Screen coordinates, so that the main window and the black ones
        // over the other monitors measure movement alike.
        POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(window, &point);
        session->MouseMoved(point.x, point.y);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      if (session) session->ButtonPressed();
      return 0;
    case WM_KEYDOWN:
      if (session) session->KeyPressed();
      return 0;
    case WM_SYSKEYDOWN:
      if (session) session->KeyPressed();
      break;  // Alt+F4 still reaches the close request of a framed window
    case WM_CLOSE:
      if (session) {
        session->RequestClose();
      } else {
        DestroyWindows();
      }
      return 0;
    case WM_PAINT:
      if (window == Window_) {
        // Black now (the class brush), the scene again with the next frame.
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        RepaintDue_ = true;
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      // The system must not start another saver over this one.
      if ((wParam & 0xFFF0) == SC_SCREENSAVE) return 0;
      break;
    case WM_POWERBROADCAST:
      if (wParam == kPowerSettingChange && session && lParam) {
        const auto* setting = reinterpret_cast<const TPowerSetting*>(lParam);
        if (IsEqualGUID(setting->PowerSetting, kConsoleDisplayState) && setting->DataLength >= sizeof(DWORD)) {
          DWORD state = 0;
          memcpy(&state, setting->Data, sizeof state);
          session->SetDisplayOff(state == 0);
        }
        return TRUE;
      }
      break;
    case WM_DESTROY:
      if (window == Window_) {
        Window_ = nullptr;
        Session_ = nullptr;
        PostQuitMessage(0);
      }
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace qx
