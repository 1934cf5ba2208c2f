// The saver's whole start-up on the demo scene: the saver session's
// FormShow (settings at their defaults, so Stretch on and Proportional off:
// find the package in the program file, extract the project file to the
// temporary folder, load it and delete the file, fit it to the screen, hand
// the speed over, set up the wave generator and the weather) and its first
// idle frame, over seams that draw nothing, play nothing and never sleep.
// It is compared with a plain memcpy of one frame of the screen's size.
//
// The parts (fitting, the generator's set-up) are timed on their own as
// well, to show where the start-up's time goes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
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

using bench::DemoProgram;
using bench::TDemoProgram;

constexpr int32_t kSpeed = 100;

std::unique_ptr<TProject> LoadDemo(const TDemoProgram& program, IMessageBox& messageBox) {
  int32_t headerOffset = 0;
  int32_t entryCount = 0;
  if (!FindPackage(program.ProgramFile, headerOffset, entryCount)) return nullptr;
  ExtractPackage(program.ProgramFile, headerOffset, {program.ProjectFile, std::string()});
  auto project = std::make_unique<TProject>(messageBox);
  const bool loaded = project->LoadFromFile(program.ProjectFile);
  std::remove(program.ProjectFile.c_str());
  if (!loaded) return nullptr;
  return project;
}

void SetUpGenerator(TProject& project, TWaveGenerator& generator) {
  project.SetSpeed(kSpeed);
  generator.AssignProject(project);
  generator.Initialize();
  generator.SetWeather(project.WeatherParam().Kind > 0);
}

// A full screen of the benchmark's size that shows nothing.
class TScreenWindow : public ISaverWindow {
 public:
  explicit TScreenWindow(TSize screen) : Screen_(screen) {}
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

class TStillClock : public IClock {
 public:
  uint32_t TickCount() override { return 100000; }
  void Sleep(uint32_t) override {}
};

// The demo program's folder stands in for the temporary directory.
class TBenchTempFiles : public ITempFiles {
 public:
  explicit TBenchTempFiles(std::string directory) : Directory_(std::move(directory)) {}
  std::string Directory() override { return Directory_; }
  bool Exists(const std::string& path) override { return std::filesystem::is_regular_file(path); }
  void Delete(const std::string& path) override { std::remove(path.c_str()); }

 private:
  std::string Directory_;
};

// No settings file: every setting keeps its default.
class TNoSettings : public ISettingsStore {
 public:
  std::optional<std::string> Read(const std::string&, const std::string&) override { return std::nullopt; }
  bool Write(const std::string&, const std::string&, const std::string&) override { return false; }
  std::string Path() const override { return "none.ini"; }
};

// Never asked during the start-up; allows the close on an NT-family system.
class TNoClosePlatform : public ICloseCheckPlatform {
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

void BM_SaverStartup(benchmark::State& state, int32_t width, int32_t height) {
  const TDemoProgram& program = DemoProgram();
  TScreenWindow window({width, height});
  TStillClock clock;
  TBenchTempFiles tempFiles(std::filesystem::path(program.ProjectFile).parent_path().string() + "/");
  TSilentMessageBox messageBox;
  TNoSettings settings;
  TNoWaveMixFactory mixers;
  TNoClosePlatform closePlatform;
  const TSaverSeams seams{window, clock, tempFiles, messageBox, settings, mixers, closePlatform};
  TFixedSeedSource seed(1997);
  SetSeedSource(&seed);
  for (auto _ : state) {
    auto session = std::make_unique<TSaverSession>(seams, program.ProgramFile, false);
    if (!session->FormShow()) {
      state.SkipWithError("the saver did not start on the demo scene");
      break;
    }
    bool done = true;
    session->ApplicationIdle(done);
    if (session->Frame() == nullptr) {
      state.SkipWithError("the saver drew no frame");
      break;
    }
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
  SetSeedSource(nullptr);
}

// The loaded demo scene, kept for the benchmarks of the parts.
const TProject& LoadedDemo() {
  static TSilentMessageBox messageBox;
  static const std::unique_ptr<TProject> project = LoadDemo(DemoProgram(), messageBox);
  return *project;
}

std::unique_ptr<TProject> CopyOfDemo(IMessageBox& messageBox) {
  const TProject& demo = LoadedDemo();
  auto project = std::make_unique<TProject>(messageBox);
  project->Picture() = demo.Picture();
  project->Mask() = demo.Mask();
  for (int region = 0; region < kWaveRegionCount; ++region) project->GetWaveParam(region) = demo.GetWaveParam(region);
  project->WeatherParam() = demo.WeatherParam();
  return project;
}

void BM_SaverStartupFit(benchmark::State& state, int32_t width, int32_t height) {
  TSilentMessageBox messageBox;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<TProject> project = CopyOfDemo(messageBox);
    state.ResumeTiming();
    FitPicture(false, *project, width, height);
    benchmark::DoNotOptimize(project->Picture().Data());
    state.PauseTiming();
    project.reset();
    state.ResumeTiming();
  }
}

void BM_SaverStartupInitialize(benchmark::State& state, int32_t width, int32_t height) {
  TSilentMessageBox messageBox;
  TFixedSeedSource seed(1997);
  SetSeedSource(&seed);
  std::unique_ptr<TProject> project = CopyOfDemo(messageBox);
  FitPicture(false, *project, width, height);
  for (auto _ : state) {
    auto generator = std::make_unique<TWaveGenerator>();
    SetUpGenerator(*project, *generator);
    benchmark::DoNotOptimize(generator->OutputBitmap().Data());
    state.PauseTiming();
    generator.reset();
    state.ResumeTiming();
  }
  SetSeedSource(nullptr);
}

BENCHMARK_CAPTURE(BM_SaverStartup, 3840x2160, 3840, 2160)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaverStartup, 1920x1080, 1920, 1080)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaverStartupFit, 3840x2160, 3840, 2160)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaverStartupFit, 1920x1080, 1920, 1080)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaverStartupInitialize, 3840x2160, 3840, 2160)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaverStartupInitialize, 1920x1080, 1920, 1080)->Unit(benchmark::kMillisecond);

QX_RATIO_GOAL({"Saver start-up vs memcpy at 3840x2160 (goal: <= 12x)", "BM_SaverStartup/3840x2160",
               "BM_MemcpyFrame/3840x2160", 12.0});
QX_RATIO_GOAL({"Saver start-up vs memcpy at 1920x1080 (goal: <= 12x)", "BM_SaverStartup/1920x1080",
               "BM_MemcpyFrame/1920x1080", 12.0});

}  // namespace
}  // namespace qx
