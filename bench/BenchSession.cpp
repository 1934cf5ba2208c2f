// The saver session's frame against the bare frame of the same generator:
// what the idle handler adds (sound update, placement, the window's draw
// call, pacing arithmetic) must stay small. The windowed frame adds the
// stretch to the window. While the display is off an idle call must cost
// next to nothing.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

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

// A shown session over the demo program.
struct TBenchSession {
  TBenchSession(TSize screen, bool windowed)
      : Seams(screen), Session(Seams.Seams(), bench::DemoProgram().ProgramFile, windowed) {
    SetSeedSource(&Seed);
    Shown = Session.Show();
  }
  ~TBenchSession() { SetSeedSource(nullptr); }

  TFixedSeedSource Seed{1997};
  bench::TBenchSaverSeams Seams;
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
    bench.Session.Idle(done);
    benchmark::DoNotOptimize(done);
  }
}

// The same scene, fitted and set up the same way, rendered without the session.
void BM_SaverFrameBare(benchmark::State& state, int32_t width, int32_t height) {
  const bench::TDemoProgram& program = bench::DemoProgram();
  TSilentMessageBox messageBox;
  TFixedSeedSource seed(1997);
  SetSeedSource(&seed);
  const std::unique_ptr<TProject> loaded = bench::LoadDemoProject(program, messageBox);
  if (!loaded) {
    state.SkipWithError("the demo scene does not load");
    SetSeedSource(nullptr);
    return;
  }
  TProject& project = *loaded;
  FitPicture(false, project, width, height);
  TWaveGenerator generator;
  generator.Start(project);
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
    bench.Session.Idle(done);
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
