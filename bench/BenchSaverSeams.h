#pragma once
// The saver session's seams for benchmarks: a window of a given screen
// size that takes each frame and shows nothing, a clock that never makes
// the pacing sleep, a temporary directory of the run's own, no settings
// file (every setting at its default), no sound, and the NT family's close
// check (every close allowed at once). The temporary directory and the
// settings are the tests' own fakes; the window and the clock are the
// benchmarks' own: the tests' record every frame and every sleep, which a
// benchmark's thousands of frames must not pile up.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "common/uClock.h"
#include "common/uMessageBox.h"
#include "common/SeamFakes.h"
#include "common/uTempFiles.h"
#include "saver/uCloseCheck.h"
#include "saver/uSaverSession.h"
#include "saver/uSaverWindow.h"
#include "sound/uWaveMixFactory.h"

namespace qx::bench {

class TNullWindow : public ISaverWindow {
 public:
  explicit TNullWindow(TSize screen) : Screen_(screen) {}
  TSize PrimaryScreenSize() override { return Screen_; }
  void Place(const TRect& outer) override { Outer_ = outer; }
  TSize OuterSize() override { return {Outer_.Width, Outer_.Height}; }
  void EnterFullScreen() override {}
  void ShowCursor(bool) override {}
  void SetScreenSaverRunning(bool) override {}
  void SetCaption(const std::string&) override {}
  void DrawFrame(const TBitmap& frame, int32_t, int32_t, const TFrameChange&) override {
    benchmark::DoNotOptimize(frame.Data());
  }
  void ProcessMessages() override {}
  void Close() override {}

 private:
  TSize Screen_;
  TRect Outer_;
};

// Every reading is 40 ms after the previous one, so the pacing never sleeps.
class TRunningClock : public IClock {
 public:
  uint32_t TickCount() override { return Now_ += 40; }
  void Sleep(uint32_t) override {}

 private:
  uint32_t Now_ = 0;
};

// All seams of one session; they outlive the sessions made over them.
struct TBenchSaverSeams {
  explicit TBenchSaverSeams(TSize screen) : Window(screen) {}
  TSaverSeams Seams() { return {Window, Clock, TempFiles, MessageBox, Settings, Mixers, Platform, Preparer}; }

  TNullWindow Window;
  TRunningClock Clock;
  test::TDirectoryTempFiles TempFiles;
  TSilentMessageBox MessageBox;
  test::TMemorySettingsStore Settings;  // empty: no settings file
  TNoWaveMixFactory Mixers;
  TNoPasswordCheck Platform;  // every close is allowed at once
  TImmediateWavePreparer Preparer;
};

}  // namespace qx::bench
