#pragma once
// The configuration dialog on Windows.
// Implements: the "Configuration" window with its controls (check boxes,
// comctl32 track bar, push buttons, owner-drawn panels with the title and
// description boxes and the picture box), their sizes, colours, Tahoma 8
// font and tab order, scaled to the system's DPI; each control's event
// forwarded to the core's dialog model and the model's state shown back;
// the preview timer (SetTimer, 1 ms); the model's 243 x 180 preview bitmap
// copied into the picture box; MessageBoxA for the model's messages.
// Leaves out: every rule of the dialog (settings, speeds, the preview's
// start and stop, pacing, what is written): those are the model's.

#include <windows.h>

#include <string>

namespace qx {

// Shows the dialog as the main window and runs its message loop until it
// closes. Returns the exit code.
int RunConfigDialog(HINSTANCE instance, const std::string& programPath);

}  // namespace qx
