// Fitting a loaded scene to the screen: bilinear picture resize, nearest
// mask stretch and wave rescaling, once per saver start.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/uMessageBox.h"
#include "render/uResizer.h"
#include "scene/uQXProject.h"
#include "scene/uRegionMask.h"

namespace {

// A picture with a colour gradient and a mask with land above and two water
// regions below, like a typical scene.
void MakeScene(int32_t width, int32_t height, qx::TBitmap& picture, qx::TBitmap& mask) {
  picture.SetSize(width, height);
  mask.SetSize(width, height);
  for (int32_t y = 0; y < height; ++y) {
    qx::TPixel* pictureRow = picture.Row(y);
    qx::TPixel* maskRow = mask.Row(y);
    for (int32_t x = 0; x < width; ++x) {
      pictureRow[x] = qx::RGBPixel(static_cast<uint8_t>(x * 255 / width), static_cast<uint8_t>(y * 255 / height),
                                   static_cast<uint8_t>((x ^ y) & 0xFF));
      maskRow[x] = y < height / 2 ? 0 : qx::MaskColors[x < width / 2 ? 0 : 1];
    }
  }
}

void BM_FitPicture(benchmark::State& state, int32_t width, int32_t height, int32_t targetWidth,
                   int32_t targetHeight) {
  qx::TBitmap picture;
  qx::TBitmap mask;
  MakeScene(width, height, picture, mask);
  qx::TSilentMessageBox messageBox;
  for (auto _ : state) {
    state.PauseTiming();
    auto project = std::make_unique<qx::TProject>(messageBox);
    project->Picture() = picture;
    project->Mask() = mask;
    project->GetWaveParam(0).Amplitude = 5;
    project->GetWaveParam(0).Jitter = 10;
    state.ResumeTiming();

    qx::FitPicture(false, *project, targetWidth, targetHeight);
    benchmark::DoNotOptimize(project->Picture().Data());

    state.PauseTiming();
    project.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{targetWidth} * targetHeight);
}

BENCHMARK_CAPTURE(BM_FitPicture, 1024x768to3840x2160, 1024, 768, 3840, 2160)->Unit(benchmark::kMillisecond);

}  // namespace
