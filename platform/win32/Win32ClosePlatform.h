#pragma once
// The three questions the close check asks of Windows.
// Implements: ICloseCheckPlatform: the family from GetVersionExA; the
// password flag from the registry (RegOpenKeyExA, RegQueryValueExA of a
// REG_DWORD, the key closed again); the verifier loaded from the system
// directory (GetSystemDirectoryA, LoadLibraryA, GetProcAddress), called
// with the saver window and freed again.
// Leaves out: the decision and the cursor, which are the core's
// (QueryClose).

#include <windows.h>

#include "saver/uCloseCheck.h"

namespace qx {

// GetVersionExA's platform identifier: 1 on the 95/98/ME family, 2 on NT.
int32_t WindowsPlatformId();

class TWin32ClosePlatform : public ICloseCheckPlatform {
 public:
  // The window that the verifier's password dialog belongs to.
  explicit TWin32ClosePlatform(HWND window) : Window_(window) {}

  bool IsWindows9xFamily() override;
  TPasswordFlag PasswordFlag() override;
  std::optional<bool> VerifyPassword() override;

 private:
  HWND Window_;
};

}  // namespace qx
