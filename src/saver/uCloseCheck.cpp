// The close check: the password verification of the 95/98/ME family, with
// every failure on the way to it allowing the close.

#include "saver/uCloseCheck.h"

#include <exception>

#include "common/uSystemLibraryPath.h"
#include "saver/uSaverWindow.h"

namespace qx {

namespace {

// With the desktop key there: the verification when the flag is on. The
// cursor is shown for the password dialog and hidden again whatever happens.
bool AllowedWithCursor(ICloseCheckPlatform& platform, ISaverWindow& window, TPasswordFlag flag) {
  window.ShowCursor(true);
  bool allowed = true;
  try {
    if (flag == TPasswordFlag::On) allowed = platform.VerifyPassword().value_or(true);
  } catch (const std::exception&) {
    allowed = true;
  }
  window.ShowCursor(false);
  return allowed;
}

}  // namespace

TPasswordFlag PasswordFlagOf(const TRegistryDword& value) {
  return value.Status == TRegistryReadStatus::Found && value.Value != 0 ? TPasswordFlag::On : TPasswordFlag::Off;
}

std::string PasswordVerifierPath(const std::string& systemDirectory) {
  return SystemLibraryPath(systemDirectory, kPasswordVerifyLibrary);
}

bool QueryClose(ICloseCheckPlatform& platform, ISaverWindow& window, int32_t& mouseSkipCount) {
  try {
    if (!platform.IsWindows9xFamily()) return true;
  } catch (const std::exception&) {
    return true;
  }
  mouseSkipCount = kMouseEventsSkipped;

  TPasswordFlag flag = TPasswordFlag::NoDesktopKey;
  try {
    flag = platform.PasswordFlag();
  } catch (const std::exception&) {
    return true;
  }
  if (flag == TPasswordFlag::NoDesktopKey) return true;
  return AllowedWithCursor(platform, window, flag);
}

}  // namespace qx
