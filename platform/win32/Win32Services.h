#pragma once
// Small Win32 services behind the core's seams.
// Implements: the tick clock (QueryPerformanceCounter, Sleep), the temporary directory
// (GetTempPathA, DeleteFileA), modal message boxes (MessageBoxA), the
// program's own path (GetModuleFileNameA), the system directory, USER32
// entries looked up at run time.
// Leaves out: everything with a window of its own.

#include <windows.h>

#include <string>

#include "common/uClock.h"
#include "common/uMessageBox.h"
#include "common/uTempFiles.h"

namespace qx {

// Milliseconds from the performance counter, wrapping in 32 bits like
// GetTickCount. GetTickCount itself moves in steps of 10 to 16 ms, and
// Sleep rounds up to the system timer's period, which paced the 32 ms
// frames unevenly; so the clock reads the fine counter and asks for a 1 ms
// timer period while it exists.
class TWin32Clock : public IClock {
 public:
  TWin32Clock();
  ~TWin32Clock() override;
  TWin32Clock(const TWin32Clock&) = delete;
  TWin32Clock& operator=(const TWin32Clock&) = delete;

  uint32_t TickCount() override;
  void Sleep(uint32_t milliseconds) override;

 private:
  int64_t Frequency_ = 0;
  bool PeriodSet_ = false;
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

// An entry of USER32.DLL looked up at run time, for entries that older
// Windows lacks; nullptr when it is missing.
template <class TEntry>
TEntry User32Entry(const char* name) {
  HMODULE user32 = GetModuleHandleA("user32.dll");
  if (!user32) return nullptr;
  return reinterpret_cast<TEntry>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

// The full path of the running program (GetModuleFileNameA of the main module).
std::string ProgramPath();

// GetSystemDirectoryA as the system reports it; empty when it does not fit
// MAX_PATH. SystemLibraryPath joins it with a library name.
std::string SystemDirectory();

}  // namespace qx
