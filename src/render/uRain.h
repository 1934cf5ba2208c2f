#pragma once
// Slanting two-tone rain streaks drawn over the water frame: each Step
// moves every drop by one frame and paints its streak.

#include <array>
#include <cstdint>
#include <vector>

#include "render/uParticleEffect.h"

namespace qx {

struct TRainDrop {
  double X = 0;           // upper end of the streak, pixels
  double Y = 0;
  int32_t FallSpeed = 2;  // 2..4: fall rate, brightness and length class
  int32_t Length = 1;     // 1..4: length multiplier
};

class TRain : public TParticleEffect<TRainDrop> {
 public:
  // Direction in degrees: the generator passes 180 minus the record's Angle.
  void SetAngle(int32_t angle) { Angle_ = angle; }
  // Streak length factor in tenths.
  void SetDropLength(int32_t dropLength) { DropLength_ = dropLength; }

  // Sizes the drops to Count and scatters them; a negative Count raises ERangeError.
  void Init();
  // Moves every drop one frame, then draws all streaks.
  void Step();

  const std::vector<TRainDrop>& Drops() const { return Particles_; }
  std::vector<TRainDrop>& Drops() { return Particles_; }

 private:
  // The two lines a drop is drawn as: (X0, Y0) to (Xm, Ym), then on to (X1, Y1).
  struct TStreak {
    int64_t X0 = 0, Y0 = 0, Xm = 0, Ym = 0, X1 = 0, Y1 = 0;
  };
  // Where the streak of a drop of each length class (FallSpeed x Length)
  // ends and bends, measured from its upper end: the same for every drop
  // of the class wherever it lies, unless a rounding tie lies on the way.
  struct TReach {
    bool Shared = false;
    int64_t X1 = 0, Y1 = 0, Xm = 0, Ym = 0;
  };
  static constexpr int64_t kReachClasses = 17;
  void PrepareReaches(double slant);
  TStreak StreakOf(const TRainDrop& drop, double slant) const;
  void DrawDrops();

  std::array<TReach, kReachClasses> Reaches_{};

  int32_t Angle_ = 90;
  int32_t DropLength_ = 10;
};

}  // namespace qx
