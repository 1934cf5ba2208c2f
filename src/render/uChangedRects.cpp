#include "render/uChangedRects.h"

#include <algorithm>

namespace qx {

namespace {

// Rectangles are merged within strips of rows, left to right, so that a
// merged rectangle grows along its strip and never down the whole frame.
// A strip's rows are a power of two: its index is a shift away.
constexpr int32_t kStripShift = 4;

int64_t TotalArea(const std::vector<TFrameRect>& rects) {
  int64_t area = 0;
  for (const TFrameRect& rect : rects) area += rect.Area();
  return area;
}

}  // namespace

void TChangedRects::Build(int32_t width, int32_t height, const std::vector<TRowBand>& waterRows,
                          std::span<const TFrameRect> boxes, std::span<const TFrameRect> moreBoxes) {
  Pieces_.clear();
  Rects_.clear();
  if (width <= 0 || height <= 0) return;
  MergeCloseBands(waterRows, kLargestRowGapToClose, Bands_);
  WaterRows_.assign(static_cast<size_t>(height), 0);
  for (const TRowBand& band : Bands_) {
    const int32_t top = std::max(band.Top, 0);
    const int32_t bottom = std::min(band.Bottom, height);
    if (top >= bottom) continue;
    std::fill(WaterRows_.begin() + top, WaterRows_.begin() + bottom, uint8_t{1});
    Pieces_.push_back({0, top, width, bottom});
  }
  WaterRowsAbove_.resize(static_cast<size_t>(height) + 1);
  WaterRowsAbove_[0] = 0;
  for (size_t y = 0; y < WaterRows_.size(); ++y) WaterRowsAbove_[y + 1] = WaterRowsAbove_[y] + WaterRows_[y];
  for (const TFrameRect& box : boxes) AddDryPieces(box, width, height);
  for (const TFrameRect& box : moreBoxes) AddDryPieces(box, width, height);
  // Each pass lets dearer merges through over taller strips, until few
  // enough rectangles remain; once a strip is the frame and a merge may
  // add the whole frame, one rectangle is left.
  const int64_t frameArea = int64_t{width} * height;
  int64_t slack = PixelsPerUpdate_;
  int32_t stripShift = kStripShift;
  MergeClose(Pieces_, slack, stripShift, Rects_);
  while (Rects_.size() > kMaxRects) {
    slack = std::min(slack * 4, frameArea);
    if ((height - 1) >> stripShift > 0) ++stripShift;
    std::swap(Pieces_, Rects_);
    MergeClose(Pieces_, slack, stripShift, Rects_);
  }
  // Rectangles that overlap so much that they add up to the frame cost
  // more than the frame at once.
  if (Rects_.size() > 1 && TotalArea(Rects_) >= frameArea) Rects_.assign(1, {0, 0, width, height});
  BoundIfCheaper();
}

// Merges stay within strips of rows; but where updates are dear, rectangles
// spread over the whole frame may cost more than one round them all.
void TChangedRects::BoundIfCheaper() {
  if (Rects_.size() < 2) return;
  TFrameRect bounds = Rects_.front();
  for (const TFrameRect& rect : Rects_) bounds = Union(bounds, rect);
  const int64_t listCost = TotalArea(Rects_) + static_cast<int64_t>(Rects_.size()) * PixelsPerUpdate_;
  if (bounds.Area() + PixelsPerUpdate_ < listCost) Rects_.assign(1, bounds);
}

// The box's rows outside the water bands, which send those rows whole.
void TChangedRects::AddDryPieces(const TFrameRect& box, int32_t width, int32_t height) {
  const TFrameRect clipped{std::max(box.Left, 0), std::max(box.Top, 0), std::min(box.Right, width),
                           std::min(box.Bottom, height)};
  if (clipped.Empty()) return;
  // Most boxes lie wholly outside the bands or wholly inside them.
  const int32_t water =
      WaterRowsAbove_[static_cast<size_t>(clipped.Bottom)] - WaterRowsAbove_[static_cast<size_t>(clipped.Top)];
  if (water == 0) {
    Pieces_.push_back(clipped);
    return;
  }
  if (water == clipped.Height()) return;
  int32_t y = clipped.Top;
  while (y < clipped.Bottom) {
    while (y < clipped.Bottom && WaterRows_[static_cast<size_t>(y)] != 0) ++y;
    const int32_t top = y;
    while (y < clipped.Bottom && WaterRows_[static_cast<size_t>(y)] == 0) ++y;
    if (top < y) Pieces_.push_back({clipped.Left, top, clipped.Right, y});
  }
}

// Orders the rectangles by the strip their top row lies in, then left to
// right: counted into their strips, then each strip's few sorted in place.
void TChangedRects::SortIntoStrips(std::vector<TFrameRect>& rects, int32_t stripShift) {
  if (rects.empty()) return;
  int32_t lastStrip = 0;
  for (const TFrameRect& rect : rects) lastStrip = std::max(lastStrip, rect.Top >> stripShift);
  StripStarts_.assign(static_cast<size_t>(lastStrip) + 2, 0);
  for (const TFrameRect& rect : rects) ++StripStarts_[static_cast<size_t>(rect.Top >> stripShift) + 1];
  for (size_t i = 1; i < StripStarts_.size(); ++i) StripStarts_[i] += StripStarts_[i - 1];
  Sorted_.resize(rects.size());
  for (const TFrameRect& rect : rects) Sorted_[StripStarts_[static_cast<size_t>(rect.Top >> stripShift)]++] = rect;
  // Each start has moved to the next strip's: the strips now end there.
  size_t begin = 0;
  for (size_t strip = 0; strip + 1 < StripStarts_.size(); ++strip) {
    const size_t end = StripStarts_[strip];
    for (size_t i = begin + 1; i < end; ++i) {
      const TFrameRect rect = Sorted_[i];
      size_t j = i;
      for (; j > begin && Sorted_[j - 1].Left > rect.Left; --j) Sorted_[j] = Sorted_[j - 1];
      Sorted_[j] = rect;
    }
    begin = end;
  }
  std::swap(rects, Sorted_);
}

// The rectangles ordered by the strip their top row lies in, then left to
// right; each joins the one before it in its strip when their union adds
// at most slack pixels to the two.
void TChangedRects::MergeClose(std::vector<TFrameRect>& pieces, int64_t slack, int32_t stripShift,
                               std::vector<TFrameRect>& merged) {
  SortIntoStrips(pieces, stripShift);
  merged.clear();
  int32_t strip = -1;
  for (const TFrameRect& rect : pieces) {
    const int32_t rectStrip = rect.Top >> stripShift;
    if (rectStrip == strip) {
      TFrameRect& last = merged.back();
      const TFrameRect joined = Union(last, rect);
      if (joined.Area() - last.Area() - rect.Area() <= slack) {
        last = joined;
        continue;
      }
    }
    strip = rectStrip;
    merged.push_back(rect);
  }
}

}  // namespace qx
