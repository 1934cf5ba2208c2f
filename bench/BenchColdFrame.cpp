// The demo scene's frame, without and with weather, as the saver renders it: 32 ms after the last
// one, when neither the picture nor the frame is in the cache any more.
// Several generators, each with its own picture and frame, take turns so
// that every frame starts from main memory; beside them a memcpy of a frame
// out of a pool of frames as large, measured the same way.
//
// Each frame comes after a sleep of the saver's pace, as in the saver: a
// core that slept has lost its caches and its address translations, and
// a frame drawn straight after the last one finds the pages of the frame
// it touches still translated and the weather's undo record costs it a
// fifth of what it costs the saver. Only the frame itself is timed.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "BenchRatios.h"
#include "common/uMessageBox.h"
#include "common/uRandom.h"
#include "render/uResizer.h"
#include "render/uWaveGenerator.h"
#include "scene/uQXProject.h"
#include "uDemoScene.h"

namespace qx {
namespace {

// Four pictures and four frames of 1920 x 1080 are 64 MiB, more than the
// last-level cache of the machines the saver is measured on.
constexpr size_t kPoolSize = 4;
// The saver's pace, and the frames a repetition times (each after a sleep).
constexpr auto kPace = std::chrono::milliseconds(32);
#define QX_PACED_FRAMES 24
constexpr int64_t kPacedFrames = QX_PACED_FRAMES;

// Sleeps out the pace, then times one call of work as the iteration's time.
template <class TWork>
void PacedIteration(benchmark::State& state, TWork work) {
  std::this_thread::sleep_for(kPace);
  const auto start = std::chrono::steady_clock::now();
  work();
  const auto end = std::chrono::steady_clock::now();
  state.SetIterationTime(std::chrono::duration<double>(end - start).count());
}

struct TColdScene {
  TColdScene(int32_t width, int32_t height, TDemoWeather weather) : Project(MessageBox) {
    Project.Picture() = PaintDemoPicture();
    Project.Mask() = PaintDemoMask();
    for (int region = 0; region < kWaveRegionCount; ++region) Project.GetWaveParam(region) = TypicalWaveParam();
    Project.WeatherParam() = MakeDemoProject(weather).Weather;
    FitPicture(false, Project, width, height);
    Generator.Start(Project);
  }
  TSilentMessageBox MessageBox;
  TProject Project;
  TWaveGenerator Generator;
};

void BM_DemoFrameFromMainMemory(benchmark::State& state, int32_t width, int32_t height, TDemoWeather weather) {
  TFixedSeedSource seed(1997);
  SetSeedSource(&seed);
  std::vector<std::unique_ptr<TColdScene>> scenes;
  for (size_t i = 0; i < kPoolSize; ++i) scenes.push_back(std::make_unique<TColdScene>(width, height, weather));
  size_t next = 0;
  for (auto _ : state) {
    TWaveGenerator& generator = scenes[next]->Generator;
    PacedIteration(state, [&] {
      generator.RenderFrame();
      benchmark::DoNotOptimize(generator.OutputBitmap().Data());
      benchmark::ClobberMemory();
    });
    next = (next + 1) % kPoolSize;
  }
  SetSeedSource(nullptr);
}

void BM_MemcpyFrameFromMainMemory(benchmark::State& state, int32_t width, int32_t height) {
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<std::vector<TPixel>> from(kPoolSize, std::vector<TPixel>(pixels, RGBPixel(10, 40, 90)));
  std::vector<std::vector<TPixel>> to(kPoolSize, std::vector<TPixel>(pixels, 0));
  size_t next = 0;
  for (auto _ : state) {
    PacedIteration(state, [&] {
      std::memcpy(to[next].data(), from[next].data(), pixels * sizeof(TPixel));
      benchmark::DoNotOptimize(to[next].data());
      benchmark::ClobberMemory();
    });
    next = (next + 1) % kPoolSize;
  }
}

// Each run times kPacedFrames frames, one after each sleep.
void Paced(benchmark::internal::Benchmark* run) {
  run->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(kPacedFrames);
}

BENCHMARK_CAPTURE(BM_DemoFrameFromMainMemory, 1920x1080, 1920, 1080, TDemoWeather::None)->Apply(Paced);
BENCHMARK_CAPTURE(BM_DemoFrameFromMainMemory, 1920x1080/snow, 1920, 1080, TDemoWeather::Snow)->Apply(Paced);
BENCHMARK_CAPTURE(BM_DemoFrameFromMainMemory, 1920x1080/rain, 1920, 1080, TDemoWeather::Rain)->Apply(Paced);
BENCHMARK_CAPTURE(BM_MemcpyFrameFromMainMemory, 1920x1080, 1920, 1080)->Apply(Paced);

// The names Google Benchmark gives the runs above.
#define QX_STRING(x) #x
#define QX_PACED_NAME(name, frames) name "/iterations:" QX_STRING(frames) "/manual_time"
#define QX_PACED(name) QX_PACED_NAME(name, QX_PACED_FRAMES)

QX_RATIO_GOAL(
    {"Demo frame from main memory vs memcpy from main memory at "
     "1920x1080 (goal: <= 1x)",
     QX_PACED("BM_DemoFrameFromMainMemory/1920x1080"), QX_PACED("BM_MemcpyFrameFromMainMemory/1920x1080"), 1.0});
QX_RATIO_GOAL(
    {"Demo frame with snow vs without weather, from main memory "
     "(goal: <= 1.15x)",
     QX_PACED("BM_DemoFrameFromMainMemory/1920x1080/snow"), QX_PACED("BM_DemoFrameFromMainMemory/1920x1080"), 1.15});
QX_RATIO_GOAL(
    {"Demo frame with rain vs without weather, from main memory "
     "(goal: <= 1.15x)",
     QX_PACED("BM_DemoFrameFromMainMemory/1920x1080/rain"), QX_PACED("BM_DemoFrameFromMainMemory/1920x1080"), 1.15});

}  // namespace
}  // namespace qx
