#pragma once
// Building blocks of the demo scene's sounds: a sine of our own, noise from
// our own generator, simple filters and the crossfade that closes a loop.
//
// Everything is double arithmetic made of +, -, * and / only (no library
// functions such as std::sin, whose last bits differ between C libraries),
// and this unit and its users are compiled without fused multiply-adds, so
// each sound is the same bytes on every build.

#include <cstdint>
#include <vector>

#include "common/uRandom.h"

namespace qx::synth {

constexpr int32_t kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// sin(2 pi turns), accurate to about 1e-9.
double SineTurns(double turns);
// cos(2 pi turns).
inline double CosineTurns(double turns) { return SineTurns(turns + 0.25); }

// 0 at t <= 0 rising to 1 at t >= 1 along half a cosine: a fade without a
// corner at either end.
double RaisedCosine(double t);

// Seconds to samples, rounded down.
inline int32_t Samples(double seconds) { return static_cast<int32_t>(seconds * kRate); }

// White noise in -1..1 from a generator of our own, seeded by the caller.
// Draw at most once per statement: the order in which a call's arguments
// are evaluated differs between compilers, and so would the sound.
class TNoise {
 public:
  explicit TNoise(uint32_t seed) : Random_(seed) {}
  double Next() { return (Random_.Next(65536) - 32768) / 32768.0; }
  // A whole number 0 <= r < n.
  int32_t Below(int32_t n) { return Random_.Next(n); }
  // A value between lo and hi.
  double Between(double lo, double hi) { return lo + (hi - lo) * (Random_.Next(65536) / 65536.0); }

 private:
  TRandom Random_;
};

// A one-pole low-pass filter; its corner frequency may change per sample.
class TLowpass {
 public:
  double Step(double x, double cornerHz);
  double Value() const { return Y_; }

 private:
  double Y_ = 0;
};

// Chamberlin's state-variable filter: band-pass and low-pass outputs, for
// corner frequencies well below a sixth of the rate.
class TStateVariable {
 public:
  // Advances by one sample; damping is 1/Q.
  void Step(double x, double cornerHz, double damping);
  double Band() const { return Band_; }
  double Low() const { return Low_; }

 private:
  double Band_ = 0, Low_ = 0;
};

// A decaying sine: a struck partial, a drop, a bubble. Adds
// amplitude * e^(-t / decaySeconds) * sin(2 pi f t) from sample start on,
// with a short raised-cosine attack so that no partial begins with a step,
// until it has decayed below hearing.
void AddDecayingSine(std::vector<double>& samples, int32_t start, double hz, double amplitude,
                     double decaySeconds, double attackSeconds);

// Closes a loop of length samples out of a rendering one crossfade longer:
// the first crossfade samples blend into the samples just past the loop's
// end with equal power, so the last sample runs on into the first as the
// rendering ran on past it. The rendering must hold length + crossfade.
std::vector<double> CloseLoop(const std::vector<double>& rendering, int32_t length, int32_t crossfade);

// Fades the first and last samples in and out along a raised cosine.
void FadeEnds(std::vector<double>& samples, int32_t fadeIn, int32_t fadeOut);

// Scales to the given peak (a fraction of full scale) and rounds to 16 bits.
std::vector<int16_t> ToPcm16(const std::vector<double>& samples, double peak);

}  // namespace qx::synth
