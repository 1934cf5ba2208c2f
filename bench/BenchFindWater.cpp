// Water found from one tap at 1920 x 1080, as the studio's "Find water"
// tool and qxscene find-water run it: the whole finder, from the photo to
// the mask of its size.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "BenchRatios.h"
#include "making/uWaterFinder.h"
#include "uImageIO.h"

namespace {

// The photo of QX_FIND_WATER_PHOTO (bench/find-water-studio hands the page
// the same file), else a lake of the test set doubled to 1920 x 1080.
qx::TBitmap ScreenSizedLake() {
  if (const char* file = std::getenv("QX_FIND_WATER_PHOTO")) return qx::ReadImageFile(file);
  const qx::TBitmap lake = qx::ReadImageFile(QX_SOURCE_TREE "/tests/making/water-photos/deck-lake.jpg");
  qx::TBitmap photo(1920, 1080);
  for (int32_t y = 0; y < 1080; ++y) {
    const qx::TPixel* from = lake.Row(y / 2);
    qx::TPixel* to = photo.Row(y);
    for (int32_t x = 0; x < 1920; ++x) to[x] = from[x / 2];
  }
  return photo;
}

void BM_FindWater(benchmark::State& state) {
  const qx::TBitmap photo = ScreenSizedLake();
  // The deck-lake's water, at the same place in whatever photo it is.
  const qx::TWaterTaps taps{{{photo.Width() * 5 / 16, photo.Height() / 3}}, {}};
  size_t found = 0;
  for (auto _ : state) {
    const qx::TWaterMask mask = qx::FindWater(photo, taps);
    found = mask.Pixels.size();
    benchmark::DoNotOptimize(mask.Pixels.data());
  }
  state.counters["pixels"] = static_cast<double>(found);
}
BENCHMARK(BM_FindWater)->Name("BM_FindWater/1920x1080")->Unit(benchmark::kMillisecond);

QX_RATIO_GOAL({"water found from one tap at 1920x1080 against 300 ms", "BM_FindWater/1920x1080", "300 ms", 1.0,
               300e6});

}  // namespace
