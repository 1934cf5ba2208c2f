#pragma once
// A rectangle of a frame's pixels, in frame coordinates: columns Left ..
// Right - 1 of rows Top .. Bottom - 1.

#include <algorithm>
#include <cstdint>

namespace qx {

struct TFrameRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool Empty() const { return Left >= Right || Top >= Bottom; }
  int64_t Area() const { return Empty() ? 0 : int64_t{Width()} * Height(); }
  bool Contains(int32_t x, int32_t y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  bool operator==(const TFrameRect&) const = default;
};

// The smallest rectangle holding both.
inline TFrameRect Union(const TFrameRect& a, const TFrameRect& b) {
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

}  // namespace qx
