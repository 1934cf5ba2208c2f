#pragma once
// Stand-ins for the saver's own seams: a window that records what it is
// asked and a close-check platform whose every answer the test sets. The
// clock, the temporary directory, the settings store and the mixer are the
// shared ones of common/SeamFakes.h.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/SeamFakes.h"
#include "common/TestSupport.h"
#include "saver/uCloseCheck.h"
#include "saver/uSaverWindow.h"

namespace qx::test {

// Records every call as a line of text; keeps a copy of the last frame.
class TRecordingSaverWindow : public ISaverWindow {
 public:
  TSize PrimaryScreenSize() override { return Screen; }
  void Place(const TRect& outer) override {
    Outer = outer;
    Log("Place " + std::to_string(outer.Left) + " " + std::to_string(outer.Top) + " " +
        std::to_string(outer.Width) + " " + std::to_string(outer.Height));
    if (OnPlace) OnPlace();
  }
  TSize OuterSize() override { return {Outer.Width, Outer.Height}; }
  void EnterFullScreen() override { Log("EnterFullScreen"); }
  void ShowCursor(bool show) override { Log(show ? "ShowCursor" : "HideCursor"); }
  void SetScreenSaverRunning(bool running) override { Log(running ? "SaverRunning on" : "SaverRunning off"); }
  void SetCaption(const std::string& caption) override { Log("Caption " + caption); }
  void DrawFrame(const TBitmap& frame, int32_t x, int32_t y) override {
    ++Draws;
    LastFrame = frame;
    LastX = x;
    LastY = y;
    if (OnDraw) OnDraw();
  }
  void ProcessMessages() override {
    ++MessagePumps;
    if (OnProcessMessages) OnProcessMessages();
  }
  void Close() override { Log("Close"); ++Closes; }

  bool Logged(const std::string& line) const {
    for (const auto& entry : Calls) {
      if (entry == line) return true;
    }
    return false;
  }

  TSize Screen{320, 240};
  TRect Outer;
  std::vector<std::string> Calls;
  int Draws = 0;
  int Closes = 0;
  int MessagePumps = 0;
  TBitmap LastFrame;
  int32_t LastX = 0;
  int32_t LastY = 0;
  std::function<void()> OnPlace;
  std::function<void()> OnDraw;
  std::function<void()> OnProcessMessages;

 private:
  void Log(const std::string& line) { Calls.push_back(line); }
};

// Every answer of the close check's platform is set by the test; each call
// is logged; ThrowAt names a call that raises instead.
class TFakeClosePlatform : public ICloseCheckPlatform {
 public:
  int32_t PlatformId() override {
    Step("PlatformId");
    return Platform;
  }
  TKey OpenCurrentUserKey(std::string_view subKey) override {
    Step("OpenKey " + std::string(subKey));
    return KeyExists ? &Key_ : nullptr;
  }
  TRegistryDword ReadDword(TKey key, std::string_view valueName) override {
    Step("ReadDword " + std::string(valueName));
    if (key != &Key_) throw std::logic_error("unknown key");
    return UsePassword;
  }
  void CloseKey(TKey key) override {
    Step("CloseKey");
    if (key != &Key_) throw std::logic_error("unknown key");
  }
  std::string SystemDirectory() override {
    Step("SystemDirectory");
    return SystemDir;
  }
  TLibrary LoadLibrary(const std::string& path) override {
    Step("LoadLibrary " + path);
    return LibraryExists ? &Library_ : nullptr;
  }
  std::optional<bool> CallVerifyEntry(TLibrary library, std::string_view entryName) override {
    Step("CallVerify " + std::string(entryName));
    if (library != &Library_) throw std::logic_error("unknown library");
    if (!EntryExists) return std::nullopt;
    return Verified;
  }
  void FreeLibrary(TLibrary library) override {
    Step("FreeLibrary");
    if (library != &Library_) throw std::logic_error("unknown library");
  }
  void ShowCursor(bool show) override { Step(show ? "ShowCursor" : "HideCursor"); }

  int32_t Platform = 2;
  bool KeyExists = true;
  TRegistryDword UsePassword{TRegistryReadStatus::Found, 1};
  std::string SystemDir = "C:\\WINDOWS\\SYSTEM";
  bool LibraryExists = true;
  bool EntryExists = true;
  bool Verified = true;
  std::string ThrowAt;  // a call's first word, e.g. "CallVerify"
  std::vector<std::string> Calls;

 private:
  void Step(const std::string& call) {
    Calls.push_back(call);
    if (!ThrowAt.empty() && call.rfind(ThrowAt, 0) == 0) throw std::runtime_error("failed: " + call);
  }
  int Key_ = 0;
  int Library_ = 0;
};

}  // namespace qx::test
