// The weather of one frame: the snow or rain step over a copy of the water
// frame, the copy alone measured beside them so that the cost of the
// particles shows (a copy the generator no longer makes); and the
// generator's whole frame of the demo scene with and without weather.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "common/uRandom.h"
#include "common/uSceneBitmap.h"
#include "render/uRain.h"
#include "render/uSnow.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kParticles = 1000;

qx::TBitmap WaterFrame() {
  qx::TBitmap water(kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    qx::TPixel* row = water.Row(y);
    for (int32_t x = 0; x < kWidth; ++x) row[x] = qx::RGBPixel(0, static_cast<uint8_t>(x), static_cast<uint8_t>(y));
  }
  return water;
}

// Fixes the process-wide random numbers while a benchmark runs.
class TBenchSeed {
 public:
  TBenchSeed() {
    qx::SetSeedSource(&Source_);
    qx::Randomize();
  }
  ~TBenchSeed() { qx::SetSeedSource(nullptr); }

 private:
  qx::TFixedSeedSource Source_{12345};
};

void BM_WeatherFrameCopy(benchmark::State& state) {
  const qx::TBitmap water = WaterFrame();
  qx::TBitmap weather(kWidth, kHeight);
  for (auto _ : state) {
    weather.Draw(water, 0, 0);
    benchmark::DoNotOptimize(weather.Data());
    benchmark::ClobberMemory();
  }
}

// The water frame copied into the weather frame, then one step of the
// effect with the parameters the generator hands over every frame.
template <class TEffect, class THandOver>
void RunWeatherStep(benchmark::State& state, THandOver handOver) {
  const TBenchSeed seed;
  const qx::TBitmap water = WaterFrame();
  qx::TBitmap weather(kWidth, kHeight);
  TEffect effect;
  effect.SetBitmap(&weather);
  effect.SetCount(kParticles);
  effect.Init();
  for (auto _ : state) {
    weather.Draw(water, 0, 0);
    handOver(effect);
    effect.Step();
    benchmark::DoNotOptimize(weather.Data());
    benchmark::ClobberMemory();
  }
}

void BM_SnowStep(benchmark::State& state) {
  RunWeatherStep<qx::TSnow>(state, [](qx::TSnow& snow) {
    snow.SetSpeedPercent(100);
    snow.SetSpeedIndex(10);
  });
}

void BM_RainStep(benchmark::State& state) {
  RunWeatherStep<qx::TRain>(state, [](qx::TRain& rain) {
    rain.SetSpeedPercent(100);
    rain.SetSpeedIndex(10);
    rain.SetDropLength(10);
    rain.SetAngle(180 - 100);  // a record angle of 100: a slight backslash
  });
}

BENCHMARK(BM_WeatherFrameCopy)->Name("BM_WeatherFrameCopy/1920x1080")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnowStep)->Name("BM_SnowStep/1920x1080/1000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RainStep)->Name("BM_RainStep/1920x1080/1000")->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- The whole frame with and without weather --------------------------------

#include "BenchRatios.h"
#include "common/uMessageBox.h"
#include "render/uResizer.h"
#include "render/uWaveGenerator.h"
#include "scene/uQXProject.h"
#include "uDemoScene.h"

namespace {

// The demo scene stretched over 1920 x 1080 with the weather of its snow
// and rain variants: the generator's whole frame, water and particles.
void BM_DemoFrame(benchmark::State& state, qx::TDemoWeather kind) {
  const TBenchSeed seed;
  qx::TSilentMessageBox messageBox;
  qx::TProject project(messageBox);
  project.Picture() = qx::PaintDemoPicture();
  project.Mask() = qx::PaintDemoMask();
  for (int region = 0; region < qx::kWaveRegionCount; ++region) {
    project.GetWaveParam(region) = qx::TypicalWaveParam();
  }
  project.WeatherParam() = qx::MakeDemoProject(kind).Weather;
  qx::FitPicture(false, project, kWidth, kHeight);
  qx::TWaveGenerator generator;
  generator.Start(project);
  for (auto _ : state) {
    generator.RenderFrame();
    benchmark::DoNotOptimize(generator.OutputBitmap().Data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(BM_DemoFrame, none, qx::TDemoWeather::None)
    ->Name("BM_DemoFrame/1920x1080/none")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DemoFrame, snow, qx::TDemoWeather::Snow)
    ->Name("BM_DemoFrame/1920x1080/snow")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DemoFrame, rain, qx::TDemoWeather::Rain)
    ->Name("BM_DemoFrame/1920x1080/rain")
    ->Unit(benchmark::kMicrosecond);

QX_RATIO_GOAL({"Demo frame with snow vs without weather at 1920x1080", "BM_DemoFrame/1920x1080/snow",
               "BM_DemoFrame/1920x1080/none", 1.15});
QX_RATIO_GOAL({"Demo frame with rain vs without weather at 1920x1080", "BM_DemoFrame/1920x1080/rain",
               "BM_DemoFrame/1920x1080/none", 1.15});

}  // namespace
