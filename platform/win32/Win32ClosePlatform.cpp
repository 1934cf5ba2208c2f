#include "Win32ClosePlatform.h"

#include <string>

#include "Win32Services.h"

namespace qx {

namespace {

// The registry key, closed again when it goes.
class TOpenKey {
 public:
  explicit TOpenKey(std::string_view subKey) {
    const std::string name(subKey);
    if (RegOpenKeyExA(HKEY_CURRENT_USER, name.c_str(), 0, KEY_READ, &Key_) != ERROR_SUCCESS) Key_ = nullptr;
  }
  ~TOpenKey() {
    if (Key_) RegCloseKey(Key_);
  }
  TOpenKey(const TOpenKey&) = delete;
  TOpenKey& operator=(const TOpenKey&) = delete;
  HKEY Handle() const { return Key_; }

 private:
  HKEY Key_ = nullptr;
};

// The library, freed again when it goes.
class TLoadedLibrary {
 public:
  explicit TLoadedLibrary(const std::string& path) : Module_(LoadLibraryA(path.c_str())) {}
  ~TLoadedLibrary() {
    if (Module_) FreeLibrary(Module_);
  }
  TLoadedLibrary(const TLoadedLibrary&) = delete;
  TLoadedLibrary& operator=(const TLoadedLibrary&) = delete;
  HMODULE Handle() const { return Module_; }

 private:
  HMODULE Module_;
};

// The value as a registry integer: Missing when absent, OtherType when it
// holds a string or anything else.
TRegistryDword ReadDword(HKEY key, std::string_view valueName) {
  const std::string name(valueName);
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
    return {TRegistryReadStatus::Missing, 0};
  }
  if (type != REG_DWORD || size != sizeof(DWORD)) return {TRegistryReadStatus::OtherType, 0};
  DWORD value = 0;
  size = sizeof value;
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD) {
    return {TRegistryReadStatus::Missing, 0};
  }
  return {TRegistryReadStatus::Found, value};
}

}  // namespace

int32_t WindowsPlatformId() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  // Deprecated but still the call that reports the 95/98/ME family (and what
  // Wine's per-program version setting changes).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExA(&version)) return VER_PLATFORM_WIN32_NT;
#pragma GCC diagnostic pop
  return static_cast<int32_t>(version.dwPlatformId);
}

bool TWin32ClosePlatform::IsWindows9xFamily() { return WindowsPlatformId() == kPlatformWindows9x; }

TPasswordFlag TWin32ClosePlatform::PasswordFlag() {
  const TOpenKey desktop(kDesktopKeyName);
  if (!desktop.Handle()) return TPasswordFlag::NoDesktopKey;
  return PasswordFlagOf(ReadDword(desktop.Handle(), kUsePasswordValueName));
}

std::optional<bool> TWin32ClosePlatform::VerifyPassword() {
  const TLoadedLibrary library(PasswordVerifierPath(SystemDirectory()));
  if (!library.Handle()) return std::nullopt;
  const std::string entryName(kPasswordVerifyEntry);
  const FARPROC entry = GetProcAddress(library.Handle(), entryName.c_str());
  if (!entry) return std::nullopt;
  // GetProcAddress hands out every entry under one type; this one takes
  // the parent window and answers whether the password was right.
  using TVerifyEntry = BOOL(WINAPI*)(HWND);
  const auto verify = reinterpret_cast<TVerifyEntry>(reinterpret_cast<void*>(entry));
  return verify(Window_) != FALSE;
}

}  // namespace qx
