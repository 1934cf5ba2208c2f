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

class ISaverWindow;

inline constexpr int32_t kPlatformWindows9x = 1;  // GetVersionExA's platform of the 95, 98 and ME family
inline constexpr std::string_view kDesktopKeyName = "Control Panel\\Desktop";
inline constexpr std::string_view kUsePasswordValueName = "ScreenSaveUsePassword";
inline constexpr std::string_view kPasswordVerifyLibrary = "PASSWORD.CPL";
inline constexpr std::string_view kPasswordVerifyEntry = "VerifyScreenSavePwd";
// Mouse-move events ignored after a close request on that family, so that
// the hand leaving the password dialog does not ask again at once.
inline constexpr int32_t kMouseEventsSkipped = 5;

// The password flag: "ScreenSaveUsePassword" under "Control Panel\Desktop"
// of the current user. NoDesktopKey when that key cannot be opened; On only
// for a registry integer (DWORD) that is not 0; Off for 0, a missing value
// or a value of any other type.
enum class TPasswordFlag { NoDesktopKey, Off, On };

// The flag's value as the registry holds it.
enum class TRegistryReadStatus { Found, Missing, OtherType };
struct TRegistryDword {
  TRegistryReadStatus Status = TRegistryReadStatus::Missing;
  uint32_t Value = 0;  // only when Found
};

// On for a found registry integer that is not 0, else Off.
TPasswordFlag PasswordFlagOf(const TRegistryDword& value);

// The three questions the close check asks of the system. Any member may
// raise; the check then allows the close.
class ICloseCheckPlatform {
 public:
  virtual ~ICloseCheckPlatform() = default;
  // Is this the Windows 95, 98 and ME family?
  virtual bool IsWindows9xFamily() = 0;
  // Is the password flag set?
  virtual TPasswordFlag PasswordFlag() = 0;
  // What does the verifier say? It asks the user for the password over the
  // saver window: true lets the saver close. Nothing when the verifier
  // ("VerifyScreenSavePwd" of PASSWORD.CPL in the system directory) or its
  // library cannot be had.
  virtual std::optional<bool> VerifyPassword() = 0;
};

// Platforms without a password of the saver's own (Linux, where
// XScreenSaver locks the screen itself): never the 95/98/ME family, so
// every close is allowed at once.
class TNoPasswordCheck : public ICloseCheckPlatform {
 public:
  bool IsWindows9xFamily() override { return false; }
  TPasswordFlag PasswordFlag() override { return TPasswordFlag::Off; }
  std::optional<bool> VerifyPassword() override { return std::nullopt; }
};

// Where the verifier's library is: the system directory as
// GetSystemDirectoryA gives it, joined with "PASSWORD.CPL".
std::string PasswordVerifierPath(const std::string& systemDirectory);

// Whether the saver may close now. On the 95/98/ME family it sets
// mouseSkipCount to 5 whatever the outcome and, when the desktop key could
// be opened, shows the window's cursor for the verification and hides it
// again. On every other family it allows at once, touching nothing.
// Raises nothing.
bool QueryClose(ICloseCheckPlatform& platform, ISaverWindow& window, int32_t& mouseSkipCount);

}  // namespace qx
