#include "render/uChangedRects.h"

#include <algorithm>

namespace qx {

namespace {

// Rectangles are merged within strips of rows, left to right, so that a
// merged rectangle grows along its strip and never down the whole frame.
// A strip's rows are a power of two: its index is a shift away.
constexpr int32_t kStripShift = 4;
// Within a strip, rectangles are taken left to right by blocks of 2^this
// columns, in any order within a block.
constexpr int32_t kColumnBlockShift = 5;

// The area of a rectangle that is not empty.
int64_t SizeOf(const TFrameRect& rect) { return int64_t{rect.Right - rect.Left} * (rect.Bottom - rect.Top); }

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
  Width_ = width;
  Height_ = height;
  MergeCloseBands(waterRows, kLargestRowGapToClose, Bands_);
  ClipBands(height);
  for (const TRowBand& band : Bands_) Pieces_.push_back({0, band.Top, width, band.Bottom});
  CountWaterRows(height);
  AddBoxPairs(boxes, moreBoxes, width, height);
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

// The bands within the frame's rows, empty ones left out, each below the
// one before it.
void TChangedRects::ClipBands(int32_t height) {
  size_t kept = 0;
  int32_t lowest = 0;
  for (const TRowBand& band : Bands_) {
    const int32_t top = std::max(band.Top, lowest);
    const int32_t bottom = std::min(band.Bottom, height);
    if (top >= bottom) continue;
    Bands_[kept++] = {top, bottom};
    lowest = bottom;
  }
  Bands_.resize(kept);
}

void TChangedRects::CountWaterRows(int32_t height) {
  WaterRowsAbove_.resize(static_cast<size_t>(height) + 1);
  int32_t* above = WaterRowsAbove_.data();
  int32_t count = 0;
  int32_t y = 0;
  for (const TRowBand& band : Bands_) {
    std::fill(above + y, above + band.Top, count);
    for (y = band.Top; y < band.Bottom; ++y) above[y] = count++;
  }
  std::fill(above + y, above + height + 1, count);
}

// The weather hands over the boxes of the last frame and those of this one
// particle by particle, each list in the same order of particles; a
// particle's two boxes lie close together and are sent as one. A box whose
// particle has none in the other list (it came in or went out) is found
// by looking one box ahead there, and the two lists fall into step again.
void TChangedRects::AddBoxPairs(std::span<const TFrameRect> first, std::span<const TFrameRect> second, int32_t width,
                                int32_t height) {
  const auto clipped = [&](const TFrameRect& box) {
    return TFrameRect{std::max(box.Left, 0), std::max(box.Top, 0), std::min(box.Right, width),
                      std::min(box.Bottom, height)};
  };
  // The two are one update when their union adds few pixels.
  const auto pair = [this](const TFrameRect& a, const TFrameRect& b) {
    return !a.Empty() && !b.Empty() && SizeOf(Union(a, b)) - SizeOf(a) - SizeOf(b) <= PixelsPerUpdate_;
  };
  size_t i = 0;
  size_t j = 0;
  TFrameRect b = second.empty() ? TFrameRect{} : clipped(second[0]);
  while (i < first.size() && j < second.size()) {
    const TFrameRect a = clipped(first[i]);
    if (pair(a, b)) {
      AddDryPieces(Union(a, b));
      ++i;
      ++j;
      if (j < second.size()) b = clipped(second[j]);
      continue;
    }
    const TFrameRect next = j + 1 < second.size() ? clipped(second[j + 1]) : TFrameRect{};
    if (pair(a, next)) {
      AddDryPieces(b);
      b = next;
      ++j;
    } else {
      AddDryPieces(a);
      ++i;
    }
  }
  for (; i < first.size(); ++i) AddDryPieces(clipped(first[i]));
  for (; j < second.size(); ++j) AddDryPieces(clipped(second[j]));
}

// The box's rows outside the water bands, which send those rows whole.
void TChangedRects::AddDryPieces(const TFrameRect& box) {
  if (box.Empty()) return;
  // Most boxes lie wholly outside the bands or wholly inside them.
  const int32_t water =
      WaterRowsAbove_[static_cast<size_t>(box.Bottom)] - WaterRowsAbove_[static_cast<size_t>(box.Top)];
  if (water == 0) {
    Pieces_.push_back(box);
  } else if (water != box.Height()) {
    AddPiecesAcrossBands(box);
  }
}

void TChangedRects::AddPiecesAcrossBands(const TFrameRect& box) {
  int32_t y = box.Top;
  for (const TRowBand& band : Bands_) {
    if (band.Bottom <= y) continue;
    if (band.Top >= box.Bottom) break;
    if (band.Top > y) Pieces_.push_back({box.Left, y, box.Right, band.Top});
    y = band.Bottom;
  }
  if (y < box.Bottom) Pieces_.push_back({box.Left, y, box.Right, box.Bottom});
}

// Stable: from, ordered by key (below keys), into to.
template <class TKey>
void TChangedRects::SortByKey(const std::vector<TFrameRect>& from, std::vector<TFrameRect>& to, size_t keys,
                              TKey key) {
  Starts_.assign(keys + 1, 0);
  for (const TFrameRect& rect : from) ++Starts_[static_cast<size_t>(key(rect)) + 1];
  for (size_t i = 1; i < Starts_.size(); ++i) Starts_[i] += Starts_[i - 1];
  to.resize(from.size());
  for (const TFrameRect& rect : from) to[Starts_[static_cast<size_t>(key(rect))]++] = rect;
}

// Orders the rectangles by the strip their top row lies in, then by
// blocks of columns: counted into their blocks, then, keeping that order,
// into their strips. Counting needs no comparisons, whose outcomes
// scattered particles make impossible to foretell.
void TChangedRects::SortIntoStrips(std::vector<TFrameRect>& rects, int32_t stripShift) {
  if (rects.empty()) return;
  SortByKey(rects, Sorted_, static_cast<size_t>((Width_ - 1) >> kColumnBlockShift) + 1,
            [](const TFrameRect& rect) { return rect.Left >> kColumnBlockShift; });
  SortByKey(Sorted_, rects, static_cast<size_t>((Height_ - 1) >> stripShift) + 1,
            [stripShift](const TFrameRect& rect) { return rect.Top >> stripShift; });
}

// The rectangles ordered by the strip their top row lies in, then left to
// right; each joins the one before it in its strip when their union adds
// at most slack pixels to the two.
void TChangedRects::MergeClose(std::vector<TFrameRect>& pieces, int64_t slack, int32_t stripShift,
                               std::vector<TFrameRect>& merged) {
  SortIntoStrips(pieces, stripShift);
  merged.clear();
  if (pieces.empty()) return;
  // The rectangle being grown is kept aside, with its strip and its area.
  TFrameRect last = pieces.front();
  int32_t strip = last.Top >> stripShift;
  int64_t lastArea = SizeOf(last);
  for (size_t i = 1; i < pieces.size(); ++i) {
    const TFrameRect& rect = pieces[i];
    const int32_t rectStrip = rect.Top >> stripShift;
    const TFrameRect joined = Union(last, rect);
    const int64_t joinedArea = SizeOf(joined);
    const int64_t rectArea = SizeOf(rect);
    if (rectStrip == strip && joinedArea - lastArea - rectArea <= slack) {
      last = joined;
      lastArea = joinedArea;
      continue;
    }
    merged.push_back(last);
    last = rect;
    lastArea = rectArea;
    strip = rectStrip;
  }
  merged.push_back(last);
}

}  // namespace qx
