#include "render/uSnow.h"

#include <algorithm>
#include <array>

#include "common/uRandom.h"
#include "render/uPainter.h"

namespace qx {

namespace {

constexpr int32_t kMinSize = 2;
constexpr int32_t kMaxSize = 4;
constexpr TPixel kOutline = RGBPixel(225, 225, 225);
constexpr TPixel kFill = RGBPixel(255, 255, 255);
// How many flakes ahead of the one drawn their memory is asked for.
constexpr size_t kFlakesAhead = 16;

// The box a flake is drawn in. Step has wrapped X and Y below the bitmap's
// size and kept Size in 2..4, so the box edges cannot overflow.
struct TFlakeBox {
  int64_t X0;
  int64_t Y0;
  int64_t Size;
};

TFlakeBox BoxOf(const TFlake& flake) { return {RoundPosition(flake.X), RoundPosition(flake.Y), flake.Size}; }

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

// The flakes lie scattered over a frame that is mostly out of the cache,
// each row a page or two of its own. The rows of a flake some flakes ahead
// are asked for while one is drawn, so that the memory of several flakes
// is on its way at once; the flakes are drawn in their own order, which
// decides where they overlap.
void TSnow::DrawFlakes() {
  if (!Bitmap_) return;
  TPainter painter(*Bitmap_, Undo_);
  const size_t count = Particles_.size();
  // The boxes of the flakes from the one drawn to the one asked for.
  std::array<TFlakeBox, kFlakesAhead> ahead;
  const auto prefetch = [&](size_t i) {
    const TFlakeBox box = BoxOf(Particles_[i]);
    ahead[i % kFlakesAhead] = box;
    painter.PrefetchBox(box.X0, box.Y0, box.X0 + box.Size, box.Y0 + box.Size);
  };
  for (size_t i = 0; i < std::min(kFlakesAhead, count); ++i) prefetch(i);
  for (size_t i = 0; i < count; ++i) {
    const TFlakeBox box = ahead[i % kFlakesAhead];
    if (i + kFlakesAhead < count) prefetch(i + kFlakesAhead);
    painter.FillEllipse(box.X0, box.Y0, box.X0 + box.Size, box.Y0 + box.Size, kOutline, kFill);
  }
}

}  // namespace qx
