#pragma once
// The facts the close check asks of Windows.
// Implements: ICloseCheckPlatform over GetVersionExA, RegOpenKeyExA and
// RegQueryValueExA (REG_DWORD only), GetSystemDirectoryA, LoadLibraryA and
// GetProcAddress of the password verification entry, ShowCursor.
// Leaves out: the decision, which is the core's (QueryClose).

#include <windows.h>
// The close check's seam has a member of this name; windows.h makes it a
// macro for LoadLibraryA.
#undef LoadLibrary

#include "saver/uCloseCheck.h"

namespace qx {

// GetVersionExA's platform identifier: 1 on the 95/98/ME family, 2 on NT.
int32_t WindowsPlatformId();

class TWin32ClosePlatform : public ICloseCheckPlatform {
 public:
  // The window handed to the verification entry; it may be set later.
  explicit TWin32ClosePlatform(HWND window = nullptr) : Window_(window) {}
  void SetWindow(HWND window) { Window_ = window; }

  int32_t PlatformId() override;
  TKey OpenCurrentUserKey(std::string_view subKey) override;
  TRegistryDword ReadDword(TKey key, std::string_view valueName) override;
  void CloseKey(TKey key) override;
  std::string SystemDirectory() override;
  TLibrary LoadLibrary(const std::string& path) override;
  std::optional<bool> CallVerifyEntry(TLibrary library, std::string_view entryName) override;
  void FreeLibrary(TLibrary library) override;
  void ShowCursor(bool show) override;

 private:
  HWND Window_;
};

}  // namespace qx
