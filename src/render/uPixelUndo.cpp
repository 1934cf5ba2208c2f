#include "render/uPixelUndo.h"

#include <algorithm>

namespace qx {

void TPixelUndo::Begin(TBitmap& target) {
  Target_ = &target;
  Limit_ = target.PixelCount() / 2;
  Entries_.clear();
  Snapshot_ = false;
}

// The frame as it is now, with what was saved so far put back, is the
// frame as it was at Begin.
TBitmap TPixelUndo::Before() const {
  if (Target_ == nullptr) return {};
  if (Snapshot_) return Before_;
  TBitmap before = *Target_;
  const auto pitch = static_cast<uint32_t>(Target_->Pitch());
  for (auto entry = Entries_.rbegin(); entry != Entries_.rend(); ++entry) {
    before.Row(static_cast<int32_t>(entry->Offset / pitch))[entry->Offset % pitch] = entry->Old;
  }
  return before;
}

void TPixelUndo::TakeSnapshot() {
  Before_ = Before();
  Entries_.clear();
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
    const size_t count = Entries_.size();
    for (size_t i = count; i-- > 0;) {
      if (i >= kAhead) __builtin_prefetch(first + Entries_[i - kAhead].Offset, 1);
      first[Entries_[i].Offset] = Entries_[i].Old;
    }
  }
  Forget();
}

void TPixelUndo::Forget() {
  Target_ = nullptr;
  Entries_.clear();
  Snapshot_ = false;
}

void TPixelUndo::MarkRows(std::vector<uint8_t>& rows) const {
  if (Target_ == nullptr) return;
  if (Snapshot_) {
    std::fill(rows.begin(), rows.end(), uint8_t{1});
    return;
  }
  // Consecutive entries mostly lie in one row or the next (a flake's row, a
  // streak going down): those are found without a division.
  const auto pitch = static_cast<uint32_t>(Target_->Pitch());
  uint32_t row = 0;
  uint32_t rowStart = 0;
  for (const TEntry& entry : Entries_) {
    const uint32_t offset = entry.Offset;
    if (offset - rowStart >= pitch) {
      if (offset >= rowStart + pitch && offset - rowStart < 2 * pitch) {
        ++row;
        rowStart += pitch;
      } else {
        row = offset / pitch;
        rowStart = row * pitch;
      }
    }
    rows[row] = 1;
  }
}

}  // namespace qx
