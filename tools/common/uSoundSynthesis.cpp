#include "uSoundSynthesis.h"

#include <algorithm>
#include <cmath>

namespace qx::synth {

double SineTurns(double turns) {
  // std::floor is exact, unlike the library's sine: reduce to a quarter turn
  // either side of zero, where the series below converges fast.
  double t = turns - std::floor(turns);
  if (t > 0.5) t -= 1.0;
  if (t > 0.25) t = 0.5 - t;
  if (t < -0.25) t = -0.5 - t;
  const double x = 2.0 * kPi * t;
  const double x2 = x * x;
  // Taylor series to x^15, evaluated from the smallest term up.
  double sum = 0.0;
  double term = 1.0;
  constexpr int kLastOdd = 15;
  double factors[kLastOdd / 2 + 1];
  for (int n = 0; n <= kLastOdd / 2; ++n) {
    factors[n] = term;
    term = -term * x2 / ((2.0 * n + 2.0) * (2.0 * n + 3.0));
  }
  for (int n = kLastOdd / 2; n >= 0; --n) sum += factors[n];
  return x * sum;
}

double RaisedCosine(double t) {
  if (t <= 0.0) return 0.0;
  if (t >= 1.0) return 1.0;
  return 0.5 - 0.5 * CosineTurns(0.5 * t);
}

double TLowpass::Step(double x, double cornerHz) {
  const double w = 2.0 * kPi * cornerHz / kRate;
  Y_ += (x - Y_) * (w / (1.0 + w));
  return Y_;
}

void TStateVariable::Step(double x, double cornerHz, double damping) {
  const double f = 2.0 * SineTurns(0.5 * cornerHz / kRate);
  Low_ += f * Band_;
  const double high = x - Low_ - damping * Band_;
  Band_ += f * high;
}

void AddDecayingSine(std::vector<double>& samples, int32_t start, double hz, double amplitude,
                     double decaySeconds, double attackSeconds) {
  const double keep = 1.0 - 1.0 / (decaySeconds * kRate);
  const int32_t attack = std::max(Samples(attackSeconds), 1);
  double level = amplitude;
  const double floor = amplitude * 1e-4;
  for (int32_t i = std::max(start, 0); i < static_cast<int32_t>(samples.size()) && level > floor; ++i) {
    const int32_t t = i - start;
    const double rise = t < attack ? RaisedCosine(static_cast<double>(t) / attack) : 1.0;
    samples[static_cast<size_t>(i)] += level * rise * SineTurns(hz * t / kRate);
    level *= keep;
  }
}

std::vector<double> CloseLoop(const std::vector<double>& rendering, int32_t length, int32_t crossfade) {
  std::vector<double> loop(rendering.begin(), rendering.begin() + length);
  for (int32_t i = 0; i < crossfade; ++i) {
    // The head fades in as the run past the end fades out; for unrelated
    // noise equal power keeps the level steady through the blend.
    const double t = static_cast<double>(i) / crossfade;
    const double in = SineTurns(0.25 * t), out = CosineTurns(0.25 * t);
    loop[static_cast<size_t>(i)] = rendering[static_cast<size_t>(i)] * in +
                                   rendering[static_cast<size_t>(length + i)] * out;
  }
  return loop;
}

void FadeEnds(std::vector<double>& samples, int32_t fadeIn, int32_t fadeOut) {
  const auto count = static_cast<int32_t>(samples.size());
  for (int32_t i = 0; i < std::min(fadeIn, count); ++i) {
    samples[static_cast<size_t>(i)] *= RaisedCosine(static_cast<double>(i) / fadeIn);
  }
  for (int32_t i = 0; i < std::min(fadeOut, count); ++i) {
    samples[static_cast<size_t>(count - 1 - i)] *= RaisedCosine(static_cast<double>(i) / fadeOut);
  }
}

std::vector<int16_t> ToPcm16(const std::vector<double>& samples, double peak) {
  double largest = 0.0;
  for (double s : samples) largest = std::max(largest, std::fabs(s));
  const double scale = largest > 0.0 ? peak * 32767.0 / largest : 0.0;
  std::vector<int16_t> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    const double v = std::floor(samples[i] * scale + 0.5);
    pcm[i] = static_cast<int16_t>(std::clamp(v, -32767.0, 32767.0));
  }
  return pcm;
}

}  // namespace qx::synth
