#pragma once
// What the weather drew over a frame, so that it can be taken off again:
// the old value of every pixel written, put back in reverse order. The
// water frame then needs no second, particle-free copy of itself; only the
// few pixels the particles covered are saved and restored.
//
// The record never grows beyond half the frame's pixels: when it would, it
// turns into one copy of the frame as it was before the first write, so a
// scene with huge streaks costs one frame copy, as a second frame would.

#include <cstdint>
#include <vector>

#include "common/uFrameRect.h"
#include "common/uSceneBitmap.h"

namespace qx {

class TPixelUndo {
 public:
  // Starts a record of writes into target, which must stay put until
  // Restore or Forget. The previous record must have been restored or
  // forgotten.
  void Begin(TBitmap& target);

  // Called before *pixel, a pixel of the target, is overwritten.
  void Save(TPixel* pixel) {
    if (Reserve(1)) Keep(pixel);
  }

  // Called before a shape overwrites up to count pixels of the target:
  // true when they are to be saved, each with Keep before it is written;
  // false when nothing needs saving (no record, or the record has become
  // a copy of the frame).
  bool Reserve(size_t count) {
    if (Target_ == nullptr || Snapshot_) return false;
    if (count > Limit_ - Used_) {
      TakeSnapshot();
      return false;
    }
    if (count > Entries_.size() - Used_) Grow(Used_ + count);
    return true;
  }
  // Saves *pixel after a Reserve that returned true, at most once per
  // pixel reserved.
  void Keep(const TPixel* pixel) { Entries_[Used_++] = {static_cast<uint32_t>(pixel - First_), *pixel}; }

  // Called with a box holding every pixel a shape is about to write (the
  // painter's box of an ellipse or a line, clipped to the target). A box
  // that touches the last one joins it, as the two lines of a streak do.
  void AddShape(const TFrameRect& box) {
    if (Target_ == nullptr || Snapshot_ || box.Empty()) return;
    if (!Shapes_.empty()) {
      TFrameRect& last = Shapes_.back();
      if (box.Left <= last.Right && last.Left <= box.Right && box.Top <= last.Bottom && last.Top <= box.Bottom) {
        last = Union(last, box);
        return;
      }
    }
    Shapes_.push_back(box);
  }

  // Puts the target back as it was at Begin and ends the record.
  void Restore();
  // Ends the record without touching the target (its memory may be gone).
  void Forget();

  bool Recording() const { return Target_ != nullptr; }
  // The target as it was at Begin, as a bitmap of its own.
  TBitmap Before() const;
  // Appends boxes that together hold every pixel the record holds: the
  // shapes' boxes, or the whole target once the record became a copy of
  // the frame.
  void AddShapes(std::vector<TFrameRect>& shapes) const;

 private:
  struct TEntry {
    uint32_t Offset;  // from the target's first pixel, rows Pitch() apart
    TPixel Old;
  };

  void TakeSnapshot();
  void Grow(size_t count);

  TBitmap* Target_ = nullptr;
  const TPixel* First_ = nullptr;
  size_t Limit_ = 0;
  // Entries 0 .. Used_ - 1 hold the record; the rest is room kept from
  // frame to frame.
  std::vector<TEntry> Entries_;
  size_t Used_ = 0;
  std::vector<TFrameRect> Shapes_;
  bool Snapshot_ = false;
  TBitmap Before_;
};

}  // namespace qx
