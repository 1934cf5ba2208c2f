#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "WaveBytes.h"
#include "sound/uResampler.h"
#include "sound/uWaveFile.h"

namespace qx {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr int32_t kMixRate = 22050;

std::vector<float> Tone(uint32_t rate, double frequency, double seconds, double amplitude) {
  std::vector<float> samples(static_cast<size_t>(rate * seconds));
  for (size_t n = 0; n < samples.size(); ++n) {
    samples[n] = static_cast<float>(amplitude * std::sin(2 * kPi * frequency * static_cast<double>(n) / rate));
  }
  return samples;
}

// The tone converted to mono at the mix rate, as fractions of full scale.
std::vector<double> Converted(uint32_t rate, double frequency, double seconds, double amplitude) {
  const TWaveData wave =
      DecodeWave(test::FloatMonoWave(rate, Tone(rate, frequency, seconds, amplitude)), "tone.wav", {kMixRate, 1});
  std::vector<double> values(wave.Samples.begin(), wave.Samples.end());
  for (double& v : values) v /= 32768.0;
  return values;
}

// Frames [first, end) of the output leave out the clicks where the tone
// begins and ends.
constexpr size_t kFirst = kMixRate / 5;

double Decibels(double ratio) { return 20 * std::log10(ratio); }

double Rms(const std::vector<double>& values, size_t first, size_t end) {
  double sum = 0;
  for (size_t n = first; n < end; ++n) sum += values[n] * values[n];
  return std::sqrt(sum / static_cast<double>(end - first));
}

// The level of one frequency in the output (a single DFT bin), as an amplitude.
double LevelAt(const std::vector<double>& values, size_t first, size_t end, double frequency) {
  double re = 0, im = 0;
  for (size_t n = first; n < end; ++n) {
    const double angle = 2 * kPi * frequency * static_cast<double>(n) / kMixRate;
    re += values[n] * std::cos(angle);
    im += values[n] * std::sin(angle);
  }
  return 2 * std::hypot(re, im) / static_cast<double>(end - first);
}

TEST(ResamplerTest, TonesAboveTheMixRatesHalfDoNotFoldBack) {
  for (double frequency : {11200.0, 12000.0, 15000.0, 20000.0}) {
    SCOPED_TRACE(frequency);
    const std::vector<double> out = Converted(44100, frequency, 1.0, 0.9);
    const double level = Rms(out, kFirst, out.size() - kFirst) / (0.9 / std::sqrt(2.0));
    EXPECT_LT(Decibels(level), -40.0);
  }
}

TEST(ResamplerTest, TonesInThePassBandKeepLevelAndPlace) {
  struct TCase {
    uint32_t Rate;
    double Frequency;
  };
  // The lowest common rate, the mix rate's halves and doubles, the video
  // rates, an odd rate whose ratio has no short fraction.
  const TCase cases[] = {{8000, 1000},  {11025, 3000}, {16000, 440},  {22051, 1000}, {32000, 5000},
                         {44100, 1000}, {44100, 9000}, {48000, 2500}, {96000, 7000}, {192000, 1000}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Rate << " Hz, tone " << c.Frequency << " Hz");
    const double amplitude = 0.5;
    const std::vector<double> out = Converted(c.Rate, c.Frequency, 0.6, amplitude);
    ASSERT_EQ(out.size(), TResampler(static_cast<int32_t>(c.Rate), kMixRate).OutputFrames(Tone(c.Rate, 1, 0.6, 0).size()));
    const size_t end = out.size() - kFirst;
    // Compared with the same tone sampled directly at the mix rate.
    double error = 0;
    for (size_t n = kFirst; n < end; ++n) {
      const double ideal = amplitude * std::sin(2 * kPi * c.Frequency * static_cast<double>(n) / kMixRate);
      error += (out[n] - ideal) * (out[n] - ideal);
    }
    const double errorLevel = std::sqrt(error / static_cast<double>(end - kFirst)) / (amplitude / std::sqrt(2.0));
    EXPECT_LT(Decibels(errorLevel), -60.0);
  }
}

TEST(ResamplerTest, RaisingTheRateLeavesNoMirrorImage) {
  // A 3 kHz tone at 8 kHz has images at 5 kHz and 11 kHz.
  const std::vector<double> out = Converted(8000, 3000, 0.6, 0.5);
  const size_t end = out.size() - kFirst;
  EXPECT_NEAR(LevelAt(out, kFirst, end, 3000), 0.5, 0.005);
  EXPECT_LT(Decibels(LevelAt(out, kFirst, end, 5000) / 0.5), -60.0);
  EXPECT_LT(Decibels(LevelAt(out, kFirst, end, 11000) / 0.5), -60.0);
}

TEST(ResamplerTest, OutputSpansTheInput) {
  struct TCase {
    int32_t Rate;
    uint64_t InputFrames;
    uint64_t OutputFrames;
  };
  for (const TCase& c : {TCase{22050, 1234, 1234}, TCase{44100, 3, 2}, TCase{44100, 4, 2}, TCase{11025, 5, 10},
                         TCase{48000, 320, 147}, TCase{48000, 321, 148}}) {
    SCOPED_TRACE(c.Rate);
    EXPECT_EQ(TResampler(c.Rate, kMixRate).OutputFrames(c.InputFrames), c.OutputFrames);
  }
}

}  // namespace
}  // namespace qx
