#pragma once
// What the program does when it starts: one action chosen from the first
// command-line argument and the extension of the program's own path, with
// the texts the front ends need to carry it out. Pure functions: the front
// ends (Win32 .scr, SDL saver) call them and do the platform work.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

enum class TStartupAction {
  PasswordChange,   // call PwdChangePasswordA of MPR.DLL; parent window = handle argument
  StillPreview,     // draw the picture once into the window given by the handle argument
  FullScreenSaver,  // the saver window, full screen
  WindowedSaver,    // the saver window as an ordinary window (program named .EXE)
  ConfigDialog,     // the configuration dialog (program named .SCR)
  None,             // end at once, showing nothing
};

struct TStartupDecision {
  TStartupAction Action = TStartupAction::None;
  // The first argument, a-z upper-cased, cut to two characters ("" when absent).
  std::string ModeArgument;
  // The second argument upper-cased ("" when absent): the window handle of
  // the preview and the password change, in decimal.
  std::string HandleArgument;
};

inline constexpr std::string_view kApplicationTitle = "Quellmoor Screensaver";
inline constexpr std::string_view kSingleInstanceSemaphoreName = "QXStndAlneScreenSaverSemaphore";
inline constexpr std::string_view kPasswordChangeLibrary = "MPR.DLL";
inline constexpr std::string_view kPasswordChangeEntry = "PwdChangePasswordA";
// The key name passed to PwdChangePasswordA, with the parent window, 0 and 0.
inline constexpr std::string_view kPasswordChangeKeyName = "SCRSAVE";

// Upper-cases the letters a-z only (other bytes stay as they are).
std::string UpperCaseAscii(std::string_view text);

// The first argument upper-cased and cut to two characters.
std::string ModeArgument(const std::vector<std::string>& arguments);

// The extension of the path's last component, dot included, upper-cased;
// "" when that component has no dot. "\" and "/" both end a directory.
std::string ProgramExtension(const std::string& programPath);

// Whether the program path names an ".EXE": the saver then runs in an
// ordinary window and ignores mouse and keys.
bool Windowed(const std::string& programPath);

// The action for the arguments after the program path (argv[1..]) and the
// program path itself (argv[0]).
TStartupDecision DecideStartup(const std::string& programPath, const std::vector<std::string>& arguments);

// Whether the action runs under the single-instance semaphore: every action
// but the password change.
bool NeedsSingleInstance(TStartupAction action);

// The handle argument as a window handle: a decimal integer with an optional
// sign, from -2^31 to 2^32 - 1 (a 32-bit handle printed signed or unsigned).
// Anything else raises EQxError "'<text>' is not a valid integer value".
int64_t ParseWindowHandle(const std::string& handleArgument);

}  // namespace qx
