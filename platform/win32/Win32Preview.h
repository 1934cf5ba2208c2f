#pragma once
// The still preview and the password change, the two start-up actions that
// need no window of their own.
// Implements: waiting for the preview window (IsWindow, IsWindowVisible),
// its size (GetWindowRect) and one unscaled copy of the core's stretched
// picture onto it (GetDC, SetDIBitsToDevice); the password change through
// PwdChangePasswordA of the system's MPR.DLL, loaded at run time.
// Leaves out: extracting, loading and stretching the picture (the core's
// RenderStillPreview) and the rules for the time-out.

#include <windows.h>

#include <optional>
#include <string>

namespace qx {

class IClock;
class IMessageBox;
class ITempFiles;

// Returns the process exit code: 0 when drawn or when there was nothing to
// draw, 1 when the handle is not a window or never became visible.
int RunStillPreview(HWND preview, const std::string& programPath, ITempFiles& tempFiles, IMessageBox& messageBox,
                    IClock& clock);

// The handle argument as a window (the core's ParseWindowHandle); a bad one
// is shown through messageBox and gives nullopt.
std::optional<HWND> WindowFromHandleArgument(const std::string& handleArgument, IMessageBox& messageBox);

// Loads MPR.DLL from the system directory and, when it has the entry, reads
// the handle argument (a bad one is shown through messageBox) and calls the
// entry with "SCRSAVE", that window, 0 and 0. Returns the exit code.
int RunPasswordChange(const std::string& handleArgument, IMessageBox& messageBox);

// Lets the pending messages of this thread be handled; a WM_QUIT is put
// back for the loop that owns it and makes the result false.
bool PumpMessages();

}  // namespace qx
