#pragma once
// Small exact drawing primitives on a scene bitmap: the filled ellipse of a
// snow flake and the one-pixel line of a rain streak. Everything is clipped
// to the bitmap, whatever the coordinates: nothing is written outside it,
// and the work done depends on the visible part only, never on how far away
// the shape lies.

#include <cstdint>

#include "common/uSceneBitmap.h"
#include "render/uPixelUndo.h"

namespace qx {

class TPainter {
 public:
  // With an undo record, every pixel's old value is saved there before it
  // is written.
  explicit TPainter(TBitmap& target, TPixelUndo* undo = nullptr) : Target_(target), Undo_(undo) {}

  // A filled ellipse inscribed in the box from (x0, y0) to (x1, y1), the
  // right column x1 and the bottom row y1 excluded; an empty box draws
  // nothing. A pixel belongs to the ellipse when its centre lies inside the
  // ellipse whose half-axes are a quarter pixel shorter than half the box;
  // those of its pixels with a four-neighbour outside it form the one-pixel
  // outline, the rest is filled. Small boxes give:
  //   2 x 2: OO    3 x 3: .O.    4 x 4: .OO.
  //          OO           O#O           O##O
  //                       .O.           O##O
  //                                     .OO.
  // Exact up to boxes of kMaxSide; larger ones are computed in floating point.
  void FillEllipse(int64_t x0, int64_t y0, int64_t x1, int64_t y1, TPixel outline, TPixel fill);

  // A one-pixel line from (x0, y0) towards (x1, y1) that leaves out its end
  // point; a line of length 0 draws nothing. It sets one pixel per step
  // along its longer axis (the x axis when both are equal); the i-th pixel
  // lies i * minor / major along the shorter axis, rounded, halves away
  // from the start.
  void Line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, TPixel color);

  // Hints that the box's rows, or the line's path, are about to be drawn:
  // their memory is asked for now, so that drawing a few shapes later does
  // not wait for it. Particles lie scattered over a frame that is mostly
  // out of the cache. Nothing is written; the same clipping applies.
  void PrefetchBox(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const;
  void PrefetchLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const;

 private:
  void LineInside(int64_t x0, int64_t y0, int64_t x1, int64_t y1, TPixel color);

  TBitmap& Target_;
  TPixelUndo* Undo_;
};

}  // namespace qx
