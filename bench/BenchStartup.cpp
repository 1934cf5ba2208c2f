// The saver's whole start-up on the demo scene: the saver session's
// Show (settings at their defaults, so Stretch on and Proportional off:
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
#include <memory>
#include <string>

#include "BenchDemoProgram.h"
#include "BenchRatios.h"
#include "BenchSaverSeams.h"
#include "common/uMessageBox.h"
#include "common/uRandom.h"
#include "render/uResizer.h"
#include "render/uWaveGenerator.h"
#include "saver/uSaverSession.h"
#include "scene/uQXProject.h"

namespace qx {
namespace {

using bench::DemoProgram;
using bench::TDemoProgram;

constexpr int32_t kSpeed = 100;

void SetUpGenerator(TProject& project, TWaveGenerator& generator) {
  project.SetSpeed(kSpeed);
  generator.Start(project);
}

void BM_SaverStartup(benchmark::State& state, int32_t width, int32_t height) {
  const TDemoProgram& program = DemoProgram();
  bench::TBenchSaverSeams benchSeams({width, height});
  const TSaverSeams seams = benchSeams.Seams();
  TFixedSeedSource seed(1997);
  SetSeedSource(&seed);
  for (auto _ : state) {
    auto session = std::make_unique<TSaverSession>(seams, program.ProgramFile, false);
    if (!session->Show()) {
      state.SkipWithError("the saver did not start on the demo scene");
      break;
    }
    bool done = true;
    session->Idle(done);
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
  static const std::unique_ptr<TProject> project = bench::LoadDemoProject(DemoProgram(), messageBox);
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
