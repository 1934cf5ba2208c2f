#include "Win32Preview.h"

#include <cstdint>

#include "Win32Dib.h"
#include "Win32Services.h"
#include "common/uErrors.h"
#include "common/uMessageBox.h"
#include "common/uSystemLibraryPath.h"
#include "startup/uStartupDecision.h"
#include "startup/uStillPreview.h"

namespace qx {

namespace {

class TWin32PreviewWindow : public IPreviewWindow {
 public:
  explicit TWin32PreviewWindow(HWND window) : Window_(window) {}
  bool IsWindow() override { return ::IsWindow(Window_) != FALSE; }
  bool IsVisible() override { return IsWindowVisible(Window_) != FALSE; }
  void ProcessMessages() override { PumpMessages(); }

 private:
  HWND Window_;
};

}  // namespace

bool PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return true;
}

std::optional<HWND> WindowFromHandleArgument(const std::string& handleArgument, IMessageBox& messageBox) {
  try {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(ParseWindowHandle(handleArgument)));
  } catch (const EQxError& error) {
    messageBox.Show(std::string(kApplicationTitle), error.what(), TMessageIcon::Error);
    return std::nullopt;
  }
}

int RunStillPreview(HWND preview, const std::string& programPath, ITempFiles& tempFiles, IMessageBox& messageBox,
                    IClock& clock) {
  TWin32PreviewWindow window(preview);
  if (WaitForPreviewWindow(window, clock) != TPreviewWait::Visible) return 1;
  RECT outer{};
  if (!GetWindowRect(preview, &outer)) return 1;
  const auto picture =
      RenderStillPreview(programPath, tempFiles, messageBox, outer.right - outer.left, outer.bottom - outer.top);
  if (!picture) return 0;
  if (HDC dc = GetDC(preview)) {
    DrawBitmap(dc, *picture, 0, 0);
    ReleaseDC(preview, dc);
  }
  return 0;
}

int RunPasswordChange(const std::string& handleArgument, IMessageBox& messageBox) {
  // DWORD WINAPI PwdChangePasswordA(LPCSTR keyName, HWND parent, DWORD, DWORD)
  using TPasswordChangeEntry = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, DWORD);
  const std::string path = SystemLibraryPath(SystemDirectory(), kPasswordChangeLibrary);
  HMODULE library = LoadLibraryA(path.c_str());
  if (!library) return 0;
  int exitCode = 0;
  const std::string entryName(kPasswordChangeEntry);
  if (FARPROC entry = GetProcAddress(library, entryName.c_str())) {
    if (const auto parent = WindowFromHandleArgument(handleArgument, messageBox)) {
      const std::string keyName(kPasswordChangeKeyName);
      reinterpret_cast<TPasswordChangeEntry>(reinterpret_cast<void*>(entry))(keyName.c_str(), *parent, 0, 0);
    } else {
      exitCode = 1;
    }
  }
  FreeLibrary(library);
  return exitCode;
}

}  // namespace qx
