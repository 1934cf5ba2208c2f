// The saver session's frame against the bare frame of the same generator:
// what the idle handler adds (sound update, placement, the window's draw
// call, pacing arithmetic) must stay small. The windowed frame adds the
// stretch to the window. While the display is off an idle call must cost
// next to nothing.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "BenchDemoProgram.h"
#include "BenchRatios.h"
#include "common/uClock.h"
#include "common/uMessageBox.h"
#include "common/uRandom.h"
#include "common/uTempFiles.h"
#include "config/uSettingsStore.h"
#include "render/uResizer.h"
#include "render/uWaveGenerator.h"
#include "saver/uCloseCheck.h"
#include "saver/uSaverSession.h"
#include "saver/uSaverWindow.h"
#include "saver/uWaveMixFactory.h"
#include "scene/uProjectExtractor.h"
#include "scene/uQXProject.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// A window that takes each frame and shows nothing.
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
  void DrawFrame(const TBitmap& frame, int32_t, int32_t) override { benchmark::DoNotOptimize(frame.Data()); }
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

class TBenchTempFiles : public ITempFiles {
 public:
  TBenchTempFiles() {
    Dir_ = fs::temp_directory_path() / ("qxbench-session-" + std::to_string(std::random_device{}()));
    fs::create_directories(Dir_);
  }
  ~TBenchTempFiles() override {
    std::error_code ignored;
    fs::remove_all(Dir_, ignored);
  }
  std::string Directory() override { return Dir_.string() + "/"; }
  bool Exists(const std::string& path) override { return fs::is_regular_file(path); }
  void Delete(const std::string& path) override {
    std::error_code ignored;
    fs::remove(path, ignored);
  }

 private:
  fs::path Dir_;
};

class TNoSettings : public ISettingsStore {
 public:
  std::optional<std::string> Read(const std::string&, const std::string&) override { return std::nullopt; }
  bool Write(const std::string&, const std::string&, const std::string&) override { return false; }
  std::string Path() const override { return "none.ini"; }
};

// The NT family: every close is allowed at once.
class TNtPlatform : public ICloseCheckPlatform {
 public:
  int32_t PlatformId() override { return 2; }
  TKey OpenCurrentUserKey(std::string_view) override { throw std::logic_error("not on NT"); }
  TRegistryDword ReadDword(TKey, std::string_view) override { throw std::logic_error("not on NT"); }
  void CloseKey(TKey) override {}
  std::string SystemDirectory() override { return {}; }
  TLibrary LoadLibrary(const std::string&) override { return nullptr; }
  std::optional<bool> CallVerifyEntry(TLibrary, std::string_view) override { return true; }
  void FreeLibrary(TLibrary) override {}
  void ShowCursor(bool) override {}
};

// A shown session over the demo program.
struct TBenchSession {
  TBenchSession(TSize screen, bool windowed)
      : Window(screen),
        Session(TSaverSeams{Window, Clock, TempFiles, MessageBox, Settings, Mixers, Platform},
                bench::DemoProgram().ProgramFile, windowed) {
    SetSeedSource(&Seed);
    Shown = Session.FormShow();
  }
  ~TBenchSession() { SetSeedSource(nullptr); }

  TFixedSeedSource Seed{1997};
  TNullWindow Window;
  TRunningClock Clock;
  TBenchTempFiles TempFiles;
  TSilentMessageBox MessageBox;
  TNoSettings Settings;
  TNoWaveMixFactory Mixers;
  TNtPlatform Platform;
  TSaverSession Session;
  bool Shown = false;
};

void BM_SaverFrame(benchmark::State& state, int32_t width, int32_t height, bool windowed) {
  TBenchSession bench({width, height}, windowed);
  if (!bench.Shown) {
    state.SkipWithError("the demo scene does not run");
    return;
  }
  for (auto _ : state) {
    bool done = true;
    bench.Session.ApplicationIdle(done);
    benchmark::DoNotOptimize(done);
  }
}

// The same scene, fitted and set up the same way, rendered without the session.
void BM_SaverFrameBare(benchmark::State& state, int32_t width, int32_t height) {
  const bench::TDemoProgram& program = bench::DemoProgram();
  TSilentMessageBox messageBox;
  TFixedSeedSource seed(1997);
  SetSeedSource(&seed);
  ExtractPackage(program.ProgramFile, {program.ProjectFile});
  TProject project(messageBox);
  const bool loaded = project.LoadFromFile(program.ProjectFile);
  fs::remove(program.ProjectFile);
  if (!loaded) {
    state.SkipWithError("the demo scene does not load");
    SetSeedSource(nullptr);
    return;
  }
  FitPicture(false, project, width, height);
  TWaveGenerator generator;
  generator.AssignProject(project);
  generator.Initialize();
  generator.SetWeather(project.WeatherParam().Kind > 0);
  for (auto _ : state) {
    generator.RenderFrame();
    benchmark::DoNotOptimize(generator.OutputBitmap().Data());
  }
  SetSeedSource(nullptr);
}

void BM_SaverIdleDisplayOff(benchmark::State& state) {
  TBenchSession bench({1920, 1080}, false);
  bench.Session.SetDisplayOff(true);
  for (auto _ : state) {
    bool done = false;
    bench.Session.ApplicationIdle(done);
    benchmark::DoNotOptimize(done);
  }
}

BENCHMARK_CAPTURE(BM_SaverFrame, 1920x1080, 1920, 1080, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SaverFrameBare, 1920x1080, 1920, 1080)->Unit(benchmark::kMicrosecond);
// Windowed: the demo picture's own size, stretched to the window each frame.
BENCHMARK_CAPTURE(BM_SaverFrame, Windowed1024x768, 1920, 1080, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SaverFrameBare, 1024x768, 1024, 768)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaverIdleDisplayOff);

QX_RATIO_GOAL({"Saver frame vs bare frame at 1920x1080 (goal: <= 1.05x)", "BM_SaverFrame/1920x1080",
               "BM_SaverFrameBare/1920x1080", 1.05});
QX_RATIO_GOAL({"Windowed saver frame vs bare frame at 1024x768 (goal: <= 1.5x)", "BM_SaverFrame/Windowed1024x768",
               "BM_SaverFrameBare/1024x768", 1.5});
QX_RATIO_GOAL({"Idle call with the display off (goal: <= 50 ns)", "BM_SaverIdleDisplayOff", "", 1.0, 50.0});

}  // namespace
}  // namespace qx
