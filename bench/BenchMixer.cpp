// The mixer's work for one second of output: eight channels, each looping
// a wave of its own length, pulled in device-sized blocks. Its goal is
// absolute: at most a thousandth of the second it produces.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "BenchRatios.h"
#include "sound/uWaveMixer.h"

namespace {

constexpr size_t kSecondFrames = 22050;
constexpr size_t kDeviceBlockFrames = 512;

// Accepts the mixer and never pulls: the benchmark pulls itself.
class TSilentOutput : public qx::IAudioOutput {
 public:
  bool Open(const qx::TAudioFormat&, qx::IAudioSource&) override { return true; }
  void Close() override {}
};

qx::TWaveData NoiseWave(size_t frames, uint32_t seed) {
  qx::TWaveData wave;
  wave.Samples.resize(frames * 2);
  for (int16_t& sample : wave.Samples) {
    seed = seed * 1664525u + 1013904223u;
    sample = static_cast<int16_t>(seed >> 20);  // up to 1/16 of full scale
  }
  return wave;
}

void BM_MixEightLoops(benchmark::State& state) {
  TSilentOutput output;
  qx::TWaveMix mix(output, qx::SaverMixConfig);
  mix.SetChannels(qx::kAllMixChannels);
  mix.SetActivated(true);
  for (int channel = 0; channel < qx::kMixChannelCount; ++channel) {
    const size_t frames = 3000 + 1777 * static_cast<size_t>(channel);
    mix.Play(channel, mix.AddWave(NoiseWave(frames, 7u + channel)), qx::kPlayAtOutputNow, qx::kLoopForever);
  }
  std::vector<int16_t> block(kDeviceBlockFrames * 2);
  for (auto _ : state) {
    for (size_t done = 0; done < kSecondFrames; done += kDeviceBlockFrames) {
      mix.Render(block.data(), std::min(kDeviceBlockFrames, kSecondFrames - done));
      benchmark::DoNotOptimize(block.data());
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MixEightLoops)->Name("BM_MixEightLoops/22050")->Unit(benchmark::kMicrosecond);

// The denominator is the budget itself: 1 ms, a thousandth of the second mixed.
QX_RATIO_GOAL({"Mixing 8 loops, 1 s of sound vs 1 ms (goal: <= 1x)", "BM_MixEightLoops/22050",
               "", 1.0, 1e6});

}  // namespace
