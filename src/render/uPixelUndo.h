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
    if (Target_ == nullptr || Snapshot_) return;
    if (Entries_.size() >= Limit_) {
      TakeSnapshot();
      return;
    }
    Entries_.push_back({static_cast<uint32_t>(pixel - Target_->Data()), *pixel});
  }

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

  TBitmap* Target_ = nullptr;
  size_t Limit_ = 0;
  std::vector<TEntry> Entries_;
  std::vector<TFrameRect> Shapes_;
  bool Snapshot_ = false;
  TBitmap Before_;
};

}  // namespace qx
