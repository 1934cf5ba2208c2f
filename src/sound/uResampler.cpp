#include "sound/uResampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace qx {

namespace {

// The kernel's shape. The pass band ends at 43 % of the lower rate, the
// stop band begins at half of it; a Kaiser window with this beta keeps the
// stop band 80 dB down, and a kernel of 72 zero crossings (at the lower
// rate) is long enough for that transition width.
constexpr double kPassEdge = 0.43;
constexpr double kStopEdge = 0.50;
constexpr double kKaiserBeta = 7.857;
constexpr double kHalfWidthAtLowerRate = 36.0;

// Ratios whose lowest-terms denominator exceeds this (odd rates such as
// 22,051 Hz) use the nearest of this many tabulated phases.
constexpr uint64_t kMaxPhases = 1024;

// The modified Bessel function of the first kind, order 0, by its series.
double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  const double quarterSquare = x * x / 4.0;
  for (int k = 1; k < 200 && term > sum * 1e-17; ++k) {
    term *= quarterSquare / (static_cast<double>(k) * k);
    sum += term;
  }
  return sum;
}

double Sinc(double x) {
  if (x == 0.0) return 1.0;
  const double a = std::numbers::pi * x;
  return std::sin(a) / a;
}

}  // namespace

TResampler::TResampler(int32_t inputRate, int32_t outputRate) {
  const uint64_t common = std::gcd(static_cast<uint64_t>(inputRate), static_cast<uint64_t>(outputRate));
  Step_ = static_cast<uint64_t>(inputRate) / common;
  Frame_ = static_cast<uint64_t>(outputRate) / common;
  if (Step_ == Frame_) {
    Kernel_.assign(1, 1.0f);  // same rate: each output frame is its input frame
    return;
  }
  const double lowerShare = std::min(1.0, static_cast<double>(outputRate) / inputRate);
  const int halfWidth = static_cast<int>(std::ceil(kHalfWidthAtLowerRate / lowerShare));
  BuildKernel((kPassEdge + kStopEdge) / 2.0 * lowerShare, halfWidth);
}

void TResampler::BuildKernel(double cutoff, int halfWidth) {
  HalfWidth_ = halfWidth;
  Taps_ = 2 * halfWidth;
  Phases_ = std::min(Frame_, kMaxPhases);
  Kernel_.resize(static_cast<size_t>(Phases_) * Taps_);
  const double windowScale = 1.0 / BesselI0(kKaiserBeta);
  std::vector<double> row(Taps_);
  for (uint64_t q = 0; q < Phases_; ++q) {
    const double fraction = static_cast<double>(q) / static_cast<double>(Phases_);
    double sum = 0.0;
    for (int j = 0; j < Taps_; ++j) {
      // Distance from the output position to input frame i - HalfWidth + 1 + j.
      const double x = fraction + HalfWidth_ - 1 - j;
      const double u = x / HalfWidth_;
      const double window = u * u < 1.0 ? BesselI0(kKaiserBeta * std::sqrt(1.0 - u * u)) * windowScale : 0.0;
      row[j] = 2.0 * cutoff * Sinc(2.0 * cutoff * x) * window;
      sum += row[j];
    }
    // Each phase passes a constant level unchanged.
    float* weights = &Kernel_[static_cast<size_t>(q) * Taps_];
    for (int j = 0; j < Taps_; ++j) weights[j] = static_cast<float>(row[j] / sum);
  }
}

uint64_t TResampler::OutputFrames(uint64_t inputFrames) const {
  return (inputFrames * Frame_ + Step_ - 1) / Step_;
}

int64_t TResampler::InputBegin(uint64_t first) const {
  return static_cast<int64_t>(first * Step_ / Frame_) - HalfWidth_ + 1;
}

int64_t TResampler::InputEnd(uint64_t end) const {
  if (end == 0) return InputBegin(0);
  // One frame more than the last position reads, for the rounding to the
  // nearest tabulated phase that may move it on by one.
  return static_cast<int64_t>((end - 1) * Step_ / Frame_) + HalfWidth_ + 2;
}

void TResampler::Run(const float* window, int64_t windowBegin, uint64_t first, size_t count, float* output) const {
  const uint64_t position = first * Step_;
  uint64_t whole = position / Frame_;
  uint64_t part = position % Frame_;
  const uint64_t stepWhole = Step_ / Frame_;
  const uint64_t stepPart = Step_ % Frame_;
  const bool exactPhases = Phases_ == Frame_;
  for (size_t n = 0; n < count; ++n) {
    uint64_t base = whole;
    uint64_t phase = part;
    if (!exactPhases) {
      phase = (2 * part * Phases_ + Frame_) / (2 * Frame_);
      if (phase == Phases_) {
        phase = 0;
        ++base;
      }
    }
    const float* x = window + (static_cast<int64_t>(base) - HalfWidth_ + 1 - windowBegin);
    const float* w = &Kernel_[static_cast<size_t>(phase) * Taps_];
    // Four partial sums let the products run in parallel.
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    int j = 0;
    for (; j + 4 <= Taps_; j += 4) {
      s0 += x[j] * w[j];
      s1 += x[j + 1] * w[j + 1];
      s2 += x[j + 2] * w[j + 2];
      s3 += x[j + 3] * w[j + 3];
    }
    for (; j < Taps_; ++j) s0 += x[j] * w[j];
    output[n] = (s0 + s1) + (s2 + s3);
    whole += stepWhole;
    part += stepPart;
    if (part >= Frame_) {
      part -= Frame_;
      ++whole;
    }
  }
}

}  // namespace qx
