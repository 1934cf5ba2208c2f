#pragma once
// Stand-ins for the saver's own seams: a window that records what it is
// asked, a sound preparer the test holds back, and a close-check platform
// whose every answer the test sets. The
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
#include "sound/uWavePreparer.h"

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
  // With LendsMemory, frames are rendered into Surface, a client area of
  // the screen's size, as a real window's pixels would take them.
  TBitmap FrameMemory(TSize size, int32_t x, int32_t y, bool& renewed) override {
    renewed = SurfaceRenewed;
    SurfaceRenewed = false;
    if (!LendsMemory) return {};
    if (Surface.Width() != Screen.Width || Surface.Height() != Screen.Height) {
      Surface = TBitmap(Screen.Width, Screen.Height, 0);
      renewed = true;
    }
    if (x < 0 || y < 0 || x + size.Width > Surface.Width() || y + size.Height > Surface.Height()) return {};
    return TBitmap::View(Surface.Row(y) + x, size.Width, size.Height, Surface.Pitch());
  }
  void DrawFrame(const TBitmap& frame, int32_t x, int32_t y, const TFrameChange& change) override {
    ++Draws;
    LastFrame = frame;
    LastX = x;
    LastY = y;
    LastChangeWhole = change.Whole;
    LastInPlace = change.InPlace;
    LastChangedRects.assign(change.Rects.begin(), change.Rects.end());
    if (OnDraw) OnDraw();
  }
  int64_t PixelsPerUpdate() override { return UpdateCost; }
  bool FrameTakenWhenDrawn() override { return TakesFrameWhenDrawn; }
  std::vector<TSize> OtherMonitorSizes() override { return OtherMonitors; }
  void DrawOnOtherMonitor(size_t monitor, const TBitmap& frame, int32_t x, int32_t y) override {
    OtherMonitorDraws.push_back({monitor, frame, x, y});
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

  struct TOtherMonitorDraw {
    size_t Monitor;
    TBitmap Frame;
    int32_t X;
    int32_t Y;
  };
  std::vector<TSize> OtherMonitors;  // none: one monitor
  std::vector<TOtherMonitorDraw> OtherMonitorDraws;
  TSize Screen{320, 240};
  TRect Outer;
  std::vector<std::string> Calls;
  int Draws = 0;
  int Closes = 0;
  int MessagePumps = 0;
  TBitmap LastFrame;
  bool LastChangeWhole = true;
  bool LastInPlace = false;
  std::vector<TFrameRect> LastChangedRects;
  bool LendsMemory = false;
  int64_t UpdateCost = TChangedRects::kPixelsPerUpdate;
  bool TakesFrameWhenDrawn = false;
  bool SurfaceRenewed = false;
  TBitmap Surface;
  int32_t LastX = 0;
  int32_t LastY = 0;
  std::function<void()> OnPlace;
  std::function<void()> OnDraw;
  std::function<void()> OnProcessMessages;

 private:
  void Log(const std::string& line) { Calls.push_back(line); }
};

// Prepares on the test's thread: at once, or, while Hold is set, only when
// the test calls Release, as a slow preparation would finish at a moment
// of its own.
class THeldWavePreparer : public IWavePreparer {
 public:
  void Start(IWaveMix& mixer, std::vector<TWaveRequest> requests, TWaveFileMaker makeFile) override {
    ++Starts;
    Mixer_ = &mixer;
    Pending_ = std::move(requests);
    MakeFile_ = std::move(makeFile);
    if (!Hold) Release();
  }
  std::optional<TPreparedWave> TakeReady() override {
    if (Ready_.empty()) return std::nullopt;
    TPreparedWave next = Ready_.front();
    Ready_.erase(Ready_.begin());
    return next;
  }
  bool Finished() override { return Pending_.empty() && Ready_.empty(); }
  void Stop() override {
    ++Stops;
    Pending_.clear();
    Ready_.clear();
    Mixer_ = nullptr;
  }
  // Prepares everything started and not yet prepared.
  void Release() {
    const TStopFlag never;
    for (const TWaveRequest& request : Pending_) {
      if (auto prepared = PrepareWave(*Mixer_, request, MakeFile_, never)) Ready_.push_back(*prepared);
    }
    Pending_.clear();
  }
  bool Hold = false;
  int Starts = 0;
  int Stops = 0;

 private:
  IWaveMix* Mixer_ = nullptr;
  std::vector<TWaveRequest> Pending_;
  TWaveFileMaker MakeFile_;
  std::vector<TPreparedWave> Ready_;
};

// Every answer of the close check's platform is set by the test; each
// question is logged; ThrowAt names a question that raises instead.
class TFakeClosePlatform : public ICloseCheckPlatform {
 public:
  bool IsWindows9xFamily() override {
    Step("IsWindows9xFamily");
    return Windows9x;
  }
  TPasswordFlag PasswordFlag() override {
    Step("PasswordFlag");
    return Flag;
  }
  std::optional<bool> VerifyPassword() override {
    Step("VerifyPassword");
    return Verified;
  }

  bool Windows9x = false;
  TPasswordFlag Flag = TPasswordFlag::On;
  std::optional<bool> Verified = true;  // nothing: the verifier or its library is missing
  std::string ThrowAt;  // a question's name, e.g. "VerifyPassword"
  std::vector<std::string> Calls;

 private:
  void Step(const std::string& question) {
    Calls.push_back(question);
    if (question == ThrowAt) throw std::runtime_error("failed: " + question);
  }
};

}  // namespace qx::test
