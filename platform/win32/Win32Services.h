#pragma once
// Small Win32 services behind the core's seams.
// Implements: the tick clock (GetTickCount, Sleep), the temporary directory
// (GetTempPathA, DeleteFileA), modal message boxes (MessageBoxA), the
// program's own path (GetModuleFileNameA), the system directory.
// Leaves out: everything with a window of its own.

#include <windows.h>

#include <string>

#include "common/uClock.h"
#include "common/uMessageBox.h"
#include "common/uTempFiles.h"

namespace qx {

class TWin32Clock : public IClock {
 public:
  uint32_t TickCount() override;
  void Sleep(uint32_t milliseconds) override;
};

class TWin32TempFiles : public ITempFiles {
 public:
  // GetTempPathA into a 256-character buffer, the text up to its first NUL.
  std::string Directory() override;
  bool Exists(const std::string& path) override;
  void Delete(const std::string& path) override;
};

class TWin32MessageBox : public IMessageBox {
 public:
  // owner may be 0; it can be set once the main window exists.
  explicit TWin32MessageBox(HWND owner = nullptr) : Owner_(owner) {}
  void SetOwner(HWND owner) { Owner_ = owner; }
  void Show(const std::string& title, const std::string& text, TMessageIcon icon) override;

 private:
  HWND Owner_;
};

// The full path of the running program (GetModuleFileNameA of the main module).
std::string ProgramPath();

// GetSystemDirectoryA, with a trailing backslash when it is not empty.
std::string SystemDirectory();

}  // namespace qx
