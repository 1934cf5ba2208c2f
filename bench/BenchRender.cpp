// One frame of the wave generator on a screen-sized scene, against a plain
// memcpy of a frame of the same size. The scene is the worst case of the
// typical record: the whole picture is water, in four vertical stripes of a
// quarter of the width, so every row holds all four regions.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "common/uMessageBox.h"
#include "common/uRandom.h"
#include "render/uWaveGenerator.h"
#include "scene/uQXProject.h"
#include "scene/uRegionMask.h"
#include "uDemoScene.h"

namespace qx {
namespace {

TWaveParam TypicalWave(int32_t jitter) {
  TWaveParam wave = TypicalWaveParam();
  wave.Jitter = jitter;
  return wave;
}

void MakeStripeScene(TProject& project, int32_t width, int32_t height, int32_t jitter) {
  project.Picture().SetSize(width, height);
  project.Mask().SetSize(width, height);
  for (int32_t y = 0; y < height; ++y) {
    TPixel* picture = project.Picture().Row(y);
    TPixel* mask = project.Mask().Row(y);
    for (int32_t x = 0; x < width; ++x) {
      picture[x] = RGBPixel(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y));
      mask[x] = MaskColors[static_cast<size_t>(int64_t{x} * 4 / width)];
    }
  }
  for (int region = 0; region < kWaveRegionCount; ++region) project.GetWaveParam(region) = TypicalWave(jitter);
}

void RenderFrames(benchmark::State& state, int32_t width, int32_t height, int32_t jitter) {
  TFixedSeedSource seed(1997);
  SetSeedSource(&seed);
  TSilentMessageBox messageBox;
  TProject project(messageBox);
  MakeStripeScene(project, width, height, jitter);
  TWaveGenerator generator;
  generator.Start(project);
  for (auto _ : state) {
    generator.RenderFrame();
    benchmark::DoNotOptimize(generator.Output().Data());
    benchmark::ClobberMemory();
  }
  SetSeedSource(nullptr);
  state.SetBytesProcessed(state.iterations() * int64_t{width} * height * int64_t{sizeof(TPixel)});
}

void BM_RenderFrame(benchmark::State& state, int32_t width, int32_t height) {
  RenderFrames(state, width, height, 0);
}

void BM_RenderFrameJitter8(benchmark::State& state, int32_t width, int32_t height) {
  RenderFrames(state, width, height, 8);
}

void BM_MemcpyFrame(benchmark::State& state, int32_t width, int32_t height) {
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<TPixel> from(pixels, RGBPixel(10, 40, 90));
  std::vector<TPixel> to(pixels, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), pixels * sizeof(TPixel));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels * sizeof(TPixel)));
}

BENCHMARK_CAPTURE(BM_RenderFrame, 1920x1080, 1920, 1080)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RenderFrame, 3840x2160, 3840, 2160)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RenderFrameJitter8, 1920x1080, 1920, 1080)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RenderFrameJitter8, 3840x2160, 3840, 2160)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MemcpyFrame, 1920x1080, 1920, 1080)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MemcpyFrame, 3840x2160, 3840, 2160)->Unit(benchmark::kMicrosecond);

QX_RATIO_GOAL({"RenderFrame vs memcpy at 3840x2160 (goal: <= 3x)", "BM_RenderFrame/3840x2160",
               "BM_MemcpyFrame/3840x2160", 3.0});
QX_RATIO_GOAL({"RenderFrame vs memcpy at 1920x1080 (goal: <= 5x)", "BM_RenderFrame/1920x1080",
               "BM_MemcpyFrame/1920x1080", 5.0});
QX_RATIO_GOAL({"RenderFrame Jitter 8 vs no jitter at 3840x2160 (goal: <= 1.5x)", "BM_RenderFrameJitter8/3840x2160",
               "BM_RenderFrame/3840x2160", 1.5});
QX_RATIO_GOAL({"RenderFrame Jitter 8 vs no jitter at 1920x1080 (goal: <= 1.5x)", "BM_RenderFrameJitter8/1920x1080",
               "BM_RenderFrame/1920x1080", 1.5});

// The jitter frame with the picture and the frame at chosen places within
// the 4 KiB page; kOwnPlace leaves a bitmap where TBitmap puts it. Offset 16
// for both is where a plain allocator puts two large blocks (a page plus
// its header): the frame's rows then start off the 32-byte boundary and
// the two arrays meet in the low address bits. Offset 0 is a window's
// pixels, which start on a page.
constexpr int64_t kOwnPlace = -1;

TPixel* PlacedInPage(std::vector<TPixel>& memory, int64_t offset) {
  auto first = reinterpret_cast<uintptr_t>(memory.data());
  while ((first & 4095) != static_cast<uintptr_t>(offset)) first += sizeof(TPixel);
  return reinterpret_cast<TPixel*>(first);
}

void BM_PlacedFrame(benchmark::State& state, int32_t width, int32_t height, int32_t jitter, int64_t pictureOffset,
                    int64_t frameOffset) {
  TFixedSeedSource seed(1997);
  SetSeedSource(&seed);
  TSilentMessageBox messageBox;
  TProject project(messageBox);
  MakeStripeScene(project, width, height, jitter);
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height) + 4096 / sizeof(TPixel);
  std::vector<TPixel> pictureMemory;
  std::vector<TPixel> frameMemory;
  if (pictureOffset != kOwnPlace) {
    pictureMemory.resize(pixels);
    TBitmap picture = TBitmap::View(PlacedInPage(pictureMemory, pictureOffset), width, height, width);
    picture.Draw(project.Picture(), 0, 0);
    project.Picture() = std::move(picture);
  }
  TWaveGenerator generator;
  generator.Start(project);
  if (frameOffset != kOwnPlace) {
    frameMemory.resize(pixels);
    generator.RenderInto(TBitmap::View(PlacedInPage(frameMemory, frameOffset), width, height, width));
  }
  for (auto _ : state) {
    generator.RenderFrame();
    benchmark::DoNotOptimize(generator.OutputBitmap().Data());
    benchmark::ClobberMemory();
  }
  SetSeedSource(nullptr);
}

BENCHMARK_CAPTURE(BM_PlacedFrame, Jitter8/1920x1080/SamePageOffset, 1920, 1080, 8, 16, 16)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlacedFrame, Jitter8/1920x1080/FrameOnPage, 1920, 1080, 8, kOwnPlace, 0)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlacedFrame, Jitter8/1920x1080/Own, 1920, 1080, 8, kOwnPlace, kOwnPlace)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlacedFrame, Jitter8/3840x2160/SamePageOffset, 3840, 2160, 8, 16, 16)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlacedFrame, Jitter8/3840x2160/FrameOnPage, 3840, 2160, 8, kOwnPlace, 0)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlacedFrame, Jitter8/3840x2160/Own, 3840, 2160, 8, kOwnPlace, kOwnPlace)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qx
