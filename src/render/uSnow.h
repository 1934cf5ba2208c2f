#pragma once
// Falling snow drawn over the water frame: each Step moves every flake by
// one frame and paints it as a small filled ellipse.

#include <cstdint>
#include <vector>

#include "render/uParticleEffect.h"

namespace qx {

struct TFlake {
  double X = 0;      // left edge, pixels
  double Y = 0;      // top edge, pixels, growing downwards
  int32_t Size = 2;  // 2..4: diameter and fall rate
  int32_t Drift = 0; // -1, 0, +1: sideways direction
};

class TSnow : public TParticleEffect<TFlake> {
 public:
  // Sizes the flakes to Count and scatters them; a negative Count raises ERangeError.
  void Init();
  // Moves every flake one frame, then draws them all.
  void Step();

  const std::vector<TFlake>& Flakes() const { return Particles_; }
  std::vector<TFlake>& Flakes() { return Particles_; }

 private:
  void DrawFlakes();
};

}  // namespace qx
