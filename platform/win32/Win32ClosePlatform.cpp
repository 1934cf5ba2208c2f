#include "Win32ClosePlatform.h"

#include <string>

#include "Win32Services.h"

namespace qx {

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

int32_t TWin32ClosePlatform::PlatformId() { return WindowsPlatformId(); }

ICloseCheckPlatform::TKey TWin32ClosePlatform::OpenCurrentUserKey(std::string_view subKey) {
  HKEY key = nullptr;
  const std::string name(subKey);
  if (RegOpenKeyExA(HKEY_CURRENT_USER, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

TRegistryDword TWin32ClosePlatform::ReadDword(TKey key, std::string_view valueName) {
  const std::string name(valueName);
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExA(static_cast<HKEY>(key), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
    return {TRegistryReadStatus::Missing, 0};
  }
  if (type != REG_DWORD || size != sizeof(DWORD)) return {TRegistryReadStatus::OtherType, 0};
  DWORD value = 0;
  size = sizeof value;
  if (RegQueryValueExA(static_cast<HKEY>(key), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                       &size) != ERROR_SUCCESS ||
      type != REG_DWORD) {
    return {TRegistryReadStatus::Missing, 0};
  }
  return {TRegistryReadStatus::Found, value};
}

void TWin32ClosePlatform::CloseKey(TKey key) {
  if (key) RegCloseKey(static_cast<HKEY>(key));
}

std::string TWin32ClosePlatform::SystemDirectory() { return qx::SystemDirectory(); }

ICloseCheckPlatform::TLibrary TWin32ClosePlatform::LoadLibrary(const std::string& path) {
  return LoadLibraryA(path.c_str());
}

std::optional<bool> TWin32ClosePlatform::CallVerifyEntry(TLibrary library, std::string_view entryName) {
  using TVerifyEntry = BOOL(WINAPI*)(HWND);
  const std::string name(entryName);
  const FARPROC entry = GetProcAddress(static_cast<HMODULE>(library), name.c_str());
  if (!entry) return std::nullopt;
  // GetProcAddress hands out every entry under one type; this one takes
  // the parent window and answers whether the password was right.
  const auto verify = reinterpret_cast<TVerifyEntry>(reinterpret_cast<void*>(entry));
  return verify(Window_) != FALSE;
}

void TWin32ClosePlatform::FreeLibrary(TLibrary library) {
  if (library) ::FreeLibrary(static_cast<HMODULE>(library));
}

void TWin32ClosePlatform::ShowCursor(bool show) { ::ShowCursor(show ? TRUE : FALSE); }

}  // namespace qx
