// The close check: the password verification of the 95/98/ME family, with
// every failure on the way to it allowing the close.

#include "saver/uCloseCheck.h"

#include <exception>

#include "common/uSystemLibraryPath.h"

namespace qx {

namespace {

// Asks the verification entry of the system's password library. Every way
// of not reaching it allows.
bool VerifyPassword(ICloseCheckPlatform& platform) {
  const std::string path = SystemLibraryPath(platform.SystemDirectory(), kPasswordVerifyLibrary);
  ICloseCheckPlatform::TLibrary library = platform.LoadLibrary(path);
  if (!library) return true;
  std::optional<bool> verified;
  try {
    verified = platform.CallVerifyEntry(library, kPasswordVerifyEntry);
  } catch (...) {
    platform.FreeLibrary(library);
    throw;
  }
  platform.FreeLibrary(library);
  return verified.value_or(true);
}

// With the key open: the password flag, and the verification when it is on.
// The cursor is shown for the dialog and hidden again whatever happens.
bool AllowedWithKey(ICloseCheckPlatform& platform, ICloseCheckPlatform::TKey key) {
  platform.ShowCursor(true);
  bool allowed = true;
  try {
    const TRegistryDword usePassword = platform.ReadDword(key, kUsePasswordValueName);
    if (usePassword.Status == TRegistryReadStatus::Found && usePassword.Value != 0) {
      allowed = VerifyPassword(platform);
    }
  } catch (const std::exception&) {
    allowed = true;
  }
  platform.ShowCursor(false);
  return allowed;
}

}  // namespace

bool QueryClose(ICloseCheckPlatform& platform, int32_t& mouseSkipCount) {
  try {
    if (platform.PlatformId() != kPlatformWindows9x) return true;
  } catch (const std::exception&) {
    return true;
  }
  mouseSkipCount = kMouseEventsSkipped;

  bool allowed = true;
  ICloseCheckPlatform::TKey key = nullptr;
  try {
    key = platform.OpenCurrentUserKey(kDesktopKeyName);
    if (key) allowed = AllowedWithKey(platform, key);
  } catch (const std::exception&) {
    allowed = true;
  }
  if (key) {
    try {
      platform.CloseKey(key);
    } catch (const std::exception&) {
    }
  }
  return allowed;
}

}  // namespace qx
