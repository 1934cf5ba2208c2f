#include "render/uPixelUndo.h"

#include <algorithm>

namespace qx {

void TPixelUndo::Begin(TBitmap& target) {
  Target_ = &target;
  First_ = target.Data();
  Limit_ = target.PixelCount() / 2;
  Used_ = 0;
  Shapes_.clear();
  Snapshot_ = false;
}

// The frame as it is now, with what was saved so far put back, is the
// frame as it was at Begin.
TBitmap TPixelUndo::Before() const {
  if (Target_ == nullptr) return {};
  if (Snapshot_) return Before_;
  TBitmap before = *Target_;
  const auto pitch = static_cast<uint32_t>(Target_->Pitch());
  for (size_t i = Used_; i-- > 0;) {
    const TEntry& entry = Entries_[i];
    before.Row(static_cast<int32_t>(entry.Offset / pitch))[entry.Offset % pitch] = entry.Old;
  }
  return before;
}

void TPixelUndo::TakeSnapshot() {
  Before_ = Before();
  Used_ = 0;
  Shapes_.clear();
  Snapshot_ = true;
}

void TPixelUndo::Restore() {
  if (Target_ == nullptr) return;
  if (Snapshot_) {
    Target_->Draw(Before_, 0, 0);
  } else {
    // The pixels lie scattered over a frame that is out of the cache: each
    // one's line is asked for well before it is written, so that the
    // writes do not wait for their lines one by one.
    constexpr size_t kAhead = 32;
    TPixel* first = Target_->Data();
    const size_t count = Used_;
    for (size_t i = count; i-- > 0;) {
      if (i >= kAhead) __builtin_prefetch(first + Entries_[i - kAhead].Offset, 1);
      first[Entries_[i].Offset] = Entries_[i].Old;
    }
  }
  Forget();
}

// Room for count entries, and more for the frames to come, never beyond
// the record's limit.
void TPixelUndo::Grow(size_t count) {
  Entries_.resize(std::max(count, std::min(std::max(2 * Entries_.size(), size_t{1024}), Limit_)));
}

void TPixelUndo::Forget() {
  Target_ = nullptr;
  First_ = nullptr;
  Used_ = 0;
  Shapes_.clear();
  Snapshot_ = false;
}

void TPixelUndo::AddShapes(std::vector<TFrameRect>& shapes) const {
  if (Target_ == nullptr) return;
  if (Snapshot_) {
    shapes.push_back({0, 0, Target_->Width(), Target_->Height()});
    return;
  }
  shapes.insert(shapes.end(), Shapes_.begin(), Shapes_.end());
}

}  // namespace qx
