#pragma once
// The check every close request of the saver passes: on the Windows 95,
// 98 and ME family, with password protection turned on, the system's
// password verification must agree before the saver ends. Every failure on
// the way to that verification allows the close; only an explicit refusal
// keeps the saver running.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

inline constexpr int32_t kPlatformWindows9x = 1;  // the Windows 95, 98 and ME family
inline constexpr std::string_view kDesktopKeyName = "Control Panel\\Desktop";
inline constexpr std::string_view kUsePasswordValueName = "ScreenSaveUsePassword";
inline constexpr std::string_view kPasswordVerifyLibrary = "PASSWORD.CPL";
inline constexpr std::string_view kPasswordVerifyEntry = "VerifyScreenSavePwd";
// Mouse-move events ignored after a close request on that family, so that
// the hand leaving the password dialog does not ask again at once.
inline constexpr int32_t kMouseEventsSkipped = 5;

enum class TRegistryReadStatus { Found, Missing, OtherType };

struct TRegistryDword {
  TRegistryReadStatus Status = TRegistryReadStatus::Missing;
  uint32_t Value = 0;  // only when Found
};

// What the check needs of the system. Any member may raise; the check
// then allows the close.
class ICloseCheckPlatform {
 public:
  using TKey = void*;      // an open registry key; nullptr is none
  using TLibrary = void*;  // a loaded library; nullptr is none

  virtual ~ICloseCheckPlatform() = default;
  // The platform identifier GetVersionExA reports (1: 95/98/ME, 2: NT);
  // platforms without the notion report 2.
  virtual int32_t PlatformId() = 0;
  // Opens the key under HKEY_CURRENT_USER for reading, never creating it;
  // nullptr when it cannot be opened.
  virtual TKey OpenCurrentUserKey(std::string_view subKey) = 0;
  // Reads a value as a 32-bit registry integer: Missing when absent,
  // OtherType when it holds a string or anything else.
  virtual TRegistryDword ReadDword(TKey key, std::string_view valueName) = 0;
  virtual void CloseKey(TKey key) = 0;
  // The system directory as GetSystemDirectoryA gives it (no trailing "\"
  // added).
  virtual std::string SystemDirectory() = 0;
  // Loads the library at that path; nullptr when it cannot.
  virtual TLibrary LoadLibrary(const std::string& path) = 0;
  // Looks the entry up (BOOL WINAPI (HWND)) and calls it with the saver
  // window's handle: its result, or nothing when the entry is missing.
  virtual std::optional<bool> CallVerifyEntry(TLibrary library, std::string_view entryName) = 0;
  virtual void FreeLibrary(TLibrary library) = 0;
  // One step of the cursor display counter (true shows, false hides).
  virtual void ShowCursor(bool show) = 0;
};

// Whether the saver may close now. On the 95/98/ME family it sets
// mouseSkipCount to 5 whatever the outcome, shows the cursor around the
// verification and hides it again, and releases every key and library it
// took. On every other family it allows at once, touching nothing.
// Raises nothing.
bool QueryClose(ICloseCheckPlatform& platform, int32_t& mouseSkipCount);

}  // namespace qx
