#include "render/uSnow.h"

#include <algorithm>

#include "common/uMath.h"
#include "common/uRandom.h"
#include "render/uPainter.h"

namespace qx {

namespace {

constexpr int32_t kMinSize = 2;
constexpr int32_t kMaxSize = 4;
constexpr TPixel kOutline = RGBPixel(225, 225, 225);
constexpr TPixel kFill = RGBPixel(255, 255, 255);

}  // namespace

void TSnow::Init() {
  ResetParticles("Snow flake");
  const int32_t width = BitmapWidth();
  const int32_t height = BitmapHeight();
  for (TFlake& flake : Particles_) {
    flake.X = Random(width);
    flake.Y = Random(height);
    flake.Drift = 1 - Random(3);
    flake.Size = kMinSize + Random(3);
  }
}

void TSnow::Step() {
  const double factor = SpeedFactor();
  const double width = BitmapWidth();
  const double height = BitmapHeight();
  for (TFlake& flake : Particles_) {
    flake.Y += flake.Size * factor;
    flake.X += flake.Drift * factor;
    if (Random(20) == 0) flake.Size += Random(3) - 1;
    if (flake.X < 0) flake.X = width;
    if (flake.X > width) flake.X = 0;
    flake.Size = std::clamp(flake.Size, kMinSize, kMaxSize);
    if (flake.Y > height - 1) flake.Y = 0;
  }
  DrawFlakes();
}

void TSnow::DrawFlakes() {
  if (!Bitmap_) return;
  TPainter painter(*Bitmap_, Undo_);
  for (const TFlake& flake : Particles_) {
    const int64_t x0 = RoundToInt64(flake.X);
    const int64_t y0 = RoundToInt64(flake.Y);
    // Step has wrapped X and Y below the bitmap's size and kept Size in
    // 2..4, so the box edges cannot overflow.
    painter.FillEllipse(x0, y0, x0 + flake.Size, y0 + flake.Size, kOutline, kFill);
  }
}

}  // namespace qx
