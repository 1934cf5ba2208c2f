#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "common/CaseName.h"
#include "sound/uWaveFile.h"
#include "uDemoScene.h"
#include "uDemoSounds.h"
#include "uSoundSynthesis.h"

namespace qx {
namespace {

// Making a sound takes a while under the sanitizers: make each once.
const std::vector<int16_t>& Sound(TDemoSoundKind kind) {
  static std::map<TDemoSoundKind, std::vector<int16_t>> made;
  auto found = made.find(kind);
  if (found == made.end()) found = made.emplace(kind, MakeDemoSound(kind)).first;
  return found->second;
}

uint64_t Fnv1a(const TBytes& bytes) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (uint8_t b : bytes) hash = (hash ^ b) * 0x100000001B3ull;
  return hash;
}

// ---- Spectra ---------------------------------------------------------------

constexpr size_t kBlock = 4096;
constexpr double kBinHz = static_cast<double>(kDemoSoundRate) / kBlock;

void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t length = 2; length <= n; length <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * M_PI / static_cast<double>(length));
    for (size_t i = 0; i < n; i += length) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < length / 2; ++k, w *= step) {
        const std::complex<double> u = a[i + k], v = a[i + k + length / 2] * w;
        a[i + k] = u + v;
        a[i + k + length / 2] = u - v;
      }
    }
  }
}

// Power per frequency bin, summed over Hann-windowed blocks that overlap by half.
std::vector<double> PowerSpectrum(const std::vector<int16_t>& samples) {
  std::vector<double> power(kBlock / 2 + 1, 0.0);
  for (size_t start = 0; start + kBlock <= samples.size(); start += kBlock / 2) {
    std::vector<std::complex<double>> block(kBlock);
    for (size_t i = 0; i < kBlock; ++i) {
      const double window = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / kBlock);
      block[i] = window * samples[start + i];
    }
    Fft(block);
    for (size_t k = 0; k < power.size(); ++k) power[k] += std::norm(block[k]);
  }
  return power;
}

// The share of the energy between lo and hi Hz.
double BandShare(const std::vector<double>& power, double lo, double hi) {
  double band = 0, total = 0;
  for (size_t k = 0; k < power.size(); ++k) {
    total += power[k];
    if (k * kBinHz >= lo && k * kBinHz < hi) band += power[k];
  }
  return band / total;
}

// The share of the energy between lo and hi Hz that lies in the strongest
// 5% of those bins: near 1 for a few pure tones, well below for noise.
double LineShare(const std::vector<double>& power, double lo, double hi) {
  std::vector<double> band;
  for (size_t k = 0; k < power.size(); ++k) {
    if (k * kBinHz >= lo && k * kBinHz < hi) band.push_back(power[k]);
  }
  const double total = std::accumulate(band.begin(), band.end(), 0.0);
  std::sort(band.begin(), band.end(), std::greater<>());
  return std::accumulate(band.begin(), band.begin() + static_cast<long>(band.size() / 20), 0.0) / total;
}

// ---- Steps and seams ---------------------------------------------------------

int32_t Step(int16_t a, int16_t b) { return std::abs(static_cast<int32_t>(a) - b); }

// The sample-to-sample change that only one step in a thousand exceeds.
int32_t OrdinaryStep(const std::vector<int16_t>& samples) {
  std::vector<int32_t> steps;
  for (size_t i = 1; i < samples.size(); ++i) steps.push_back(Step(samples[i - 1], samples[i]));
  std::sort(steps.begin(), steps.end());
  return steps[steps.size() * 999 / 1000];
}

// The step from a loop's last sample back to its first.
int32_t SeamStep(const std::vector<int16_t>& loop) { return Step(loop.back(), loop.front()); }

int32_t Peak(const std::vector<int16_t>& samples) {
  int32_t peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int32_t>(s)));
  return peak;
}

// A 440 Hz tone cut a quarter period past a whole number of periods, at
// its crest, clicks at its seam; closing the loop with a crossfade removes the click.
TEST(DemoSoundSeam, TheCheckSeesACutLoopAndClosingItMendsIt) {
  const int32_t length = 22050 + 12, crossfade = synth::Samples(0.2);
  std::vector<double> rendering;
  for (int32_t i = 0; i < length + crossfade; ++i) rendering.push_back(synth::SineTurns(440.0 * i / kDemoSoundRate));
  const std::vector<int16_t> cut = synth::ToPcm16({rendering.begin(), rendering.begin() + length}, 0.5);
  EXPECT_GT(SeamStep(cut), 4 * OrdinaryStep(cut));
  const std::vector<int16_t> closed = synth::ToPcm16(synth::CloseLoop(rendering, length, crossfade), 0.5);
  ASSERT_EQ(closed.size(), static_cast<size_t>(length));
  EXPECT_LE(SeamStep(closed), OrdinaryStep(closed));
}

TEST(DemoSoundSynthesis, SineFollowsTheLibrarysToWithinItsLastBits) {
  for (int i = -1000; i <= 1000; ++i) {
    const double turns = i / 137.0;
    ASSERT_NEAR(synth::SineTurns(turns), std::sin(2 * M_PI * turns), 1e-9) << turns;
  }
}

// ---- The sounds, one row each ------------------------------------------------

struct TSoundCase {
  TDemoSoundKind Kind;
  const char* Name;
  bool Loops;
  uint64_t Hash;  // of the WAVE file: the same bytes on every build
  // What its spectrum shows: at least MinShare of the energy between LoHz
  // and HiHz; with Lines, of that band's energy in a few pure tones.
  double LoHz, HiHz, MinShare;
  bool Lines;
};

constexpr TSoundCase kSounds[] = {
    // Water lapping: soft, low.
    {TDemoSoundKind::LakeWater, "water", true, 0x7e45dc03d07828d5ull, 0, 1500, 0.9, false},
    // Songbird calls: high.
    {TDemoSoundKind::Birds, "birds", false, 0x76f034935eb9d7fcull, 2000, 11025, 0.97, false},
    // A bell: its partials, little between them (noise in this band gives 0.3 at most).
    {TDemoSoundKind::Bell, "bell", false, 0xe03fcc189b7de5abull, 100, 1500, 0.8, true},
    // Wind: a low breath with soft whistles.
    {TDemoSoundKind::Wind, "wind", true, 0x12c1a058f09616daull, 0, 1000, 0.85, false},
    // Rain: a bright hiss of countless drops.
    {TDemoSoundKind::Rain, "rain", true, 0x30317d6f9bb641a4ull, 1500, 11025, 0.5, false},
    // Distant thunder: deep.
    {TDemoSoundKind::Thunder, "thunder", false, 0xbb47500015df671cull, 0, 300, 0.9, false},
};

class DemoSound : public ::testing::TestWithParam<TSoundCase> {};

TEST_P(DemoSound, IsTheSameBytesOnEveryBuild) {
  const TBytes file = MakeDemoSoundFile(GetParam().Kind);
  EXPECT_EQ(Fnv1a(file), GetParam().Hash) << std::hex << Fnv1a(file);
  // The engine's own reader takes it as it is: mono, 16-bit, 22,050 Hz.
  const TWaveData wave = DecodeWave(file, GetParam().Name, {kDemoSoundRate, 1});
  EXPECT_EQ(wave.Samples, Sound(GetParam().Kind));
}

TEST_P(DemoSound, LastsAFewSeconds) {
  const double seconds = static_cast<double>(Sound(GetParam().Kind).size()) / kDemoSoundRate;
  EXPECT_GE(seconds, 2.0);
  EXPECT_LE(seconds, 8.0);
}

// A loop runs on from its end into its start without a click; any other
// sound starts and ends in silence, so that it neither clicks on nor off.
TEST_P(DemoSound, JoinsWithoutAClick) {
  const std::vector<int16_t>& samples = Sound(GetParam().Kind);
  if (GetParam().Loops) {
    EXPECT_LE(SeamStep(samples), OrdinaryStep(samples));
  } else {
    EXPECT_LE(std::abs(samples.front()), 64);
    EXPECT_LE(std::abs(samples.back()), 64);
  }
}

TEST_P(DemoSound, NeverClips) {
  const std::vector<int16_t>& samples = Sound(GetParam().Kind);
  int32_t run = 0, longestRun = 0;
  for (int16_t s : samples) {
    run = std::abs(static_cast<int32_t>(s)) >= 32767 ? run + 1 : 0;
    longestRun = std::max(longestRun, run);
  }
  const int32_t peak = Peak(samples);
  EXPECT_LT(peak, 32767 * 7 / 10);
  EXPECT_EQ(longestRun, 0);
  EXPECT_GT(peak, 32767 / 10) << "loud enough to hear";
}

TEST_P(DemoSound, SpectrumIsWhatItSounds) {
  const std::vector<double> power = PowerSpectrum(Sound(GetParam().Kind));
  const TSoundCase& c = GetParam();
  const double share = c.Lines ? LineShare(power, c.LoHz, c.HiHz) : BandShare(power, c.LoHz, c.HiHz);
  EXPECT_GE(share, c.MinShare);
}

INSTANTIATE_TEST_SUITE_P(Sounds, DemoSound, ::testing::ValuesIn(kSounds), test::CaseName);

// The mixer adds a scene's sounds and clamps the sum: even their peaks
// meeting stays below full scale.
TEST(DemoSceneSounds, TogetherNeverReachFullScale) {
  for (TDemoWeather weather : {TDemoWeather::None, TDemoWeather::Snow, TDemoWeather::Rain}) {
    SCOPED_TRACE(static_cast<int>(weather));
    int32_t peaks = 0;
    for (const TDemoSound& sound : DemoSounds(weather)) peaks += Peak(Sound(sound.Kind));
    EXPECT_LT(peaks, 32767);
  }
}

}  // namespace
}  // namespace qx
