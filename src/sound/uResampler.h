#pragma once
// Changes the sampling rate of one channel of sound. Each output frame is
// a weighted sum of the input frames around its position, the weights a
// low-pass kernel (sinc with a Kaiser window) that keeps everything below
// 43 % of the lower of the two rates and removes more than 80 dB of what
// lies above half of it, so a downward conversion does not fold high tones
// back into the audible band and an upward one leaves no mirror images.
// The kernel is tabulated once per phase (polyphase), so a frame costs one
// dot product.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx {

class TResampler {
 public:
  // Rates in frames per second, both positive.
  TResampler(int32_t inputRate, int32_t outputRate);

  // The number of output frames that span inputFrames input frames.
  uint64_t OutputFrames(uint64_t inputFrames) const;

  // Output frames [first, end) read input frames [InputBegin(first),
  // InputEnd(end)); frames before 0 or past the input's end count as silence.
  int64_t InputBegin(uint64_t first) const;
  int64_t InputEnd(uint64_t end) const;

  // Computes output frames [first, first + count). window holds the input
  // frames from windowBegin on and covers what those output frames read.
  void Run(const float* window, int64_t windowBegin, uint64_t first, size_t count, float* output) const;

  int Taps() const { return Taps_; }

 private:
  void BuildKernel(double cutoff, int halfWidth);

  // Output frame n sits at input position n * Step_ / Frame_, in lowest terms.
  uint64_t Step_ = 1;
  uint64_t Frame_ = 1;
  int HalfWidth_ = 1;
  int Taps_ = 1;
  uint64_t Phases_ = 1;
  std::vector<float> Kernel_;  // Phases_ rows of Taps_ weights
};

}  // namespace qx
