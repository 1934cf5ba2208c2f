#pragma once
// The small seams of the core on Linux: the clock, the message box and the
// close check's view of the system.

#include <cstdint>
#include <string>

#include "common/uClock.h"
#include "common/uMessageBox.h"
#include "saver/uCloseCheck.h"

namespace qx::sdl {

// Milliseconds of the monotonic clock, wrapping like a 32-bit tick count.
class TSdlClock : public IClock {
 public:
  uint32_t TickCount() override;
  void Sleep(uint32_t milliseconds) override;
};

// Writes the message to standard error: a saver covering the screen (or
// drawing into XScreenSaver's window) has nobody to click a box away.
class TStderrMessageBox : public IMessageBox {
 public:
  void Show(const std::string& title, const std::string& text, TMessageIcon icon) override;
};

// Linux has no password verification of its own for a saver (XScreenSaver
// locks the screen itself), so the close check reports the NT family and
// every close is allowed.
class TNoPasswordClosePlatform : public ICloseCheckPlatform {
 public:
  int32_t PlatformId() override { return 2; }
  TKey OpenCurrentUserKey(std::string_view) override { return nullptr; }
  TRegistryDword ReadDword(TKey, std::string_view) override { return {}; }
  void CloseKey(TKey) override {}
  std::string SystemDirectory() override { return {}; }
  TLibrary LoadLibrary(const std::string&) override { return nullptr; }
  std::optional<bool> CallVerifyEntry(TLibrary, std::string_view) override { return std::nullopt; }
  void FreeLibrary(TLibrary) override {}
  void ShowCursor(bool) override {}
};

}  // namespace qx::sdl
