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
// How many rectangles being grown a piece may join.
constexpr size_t kOpenRects = 8;

// What copying a rectangle that is not empty costs, as a number of pixels:
// its rows, each rounded out to whole groups of kColumnsPerLine columns.
// The screen copies a row by the cache lines it touches, and lines the
// program has just drawn are far from the screen's core: a narrow box
// costs by its rows, and two boxes side by side in the same lines cost
// what one does.
constexpr int32_t kColumnsPerLine = 16;
int64_t SizeOf(const TFrameRect& rect) {
  const int32_t left = rect.Left & ~(kColumnsPerLine - 1);
  const int32_t right = (rect.Right + kColumnsPerLine - 1) & ~(kColumnsPerLine - 1);
  return int64_t{right - left} * (rect.Bottom - rect.Top);
}

int64_t TotalArea(const std::vector<TFrameRect>& rects) {
  int64_t area = 0;
  for (const TFrameRect& rect : rects) area += rect.Area();
  return area;
}

int64_t TotalCost(const std::vector<TFrameRect>& rects) {
  int64_t cost = 0;
  for (const TFrameRect& rect : rects) cost += SizeOf(rect);
  return cost;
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
  // No union adds more than the frame's own cost: at that slack every
  // piece joins the first rectangle.
  const int64_t frameCost = SizeOf({0, 0, width, height});
  int64_t slack = PixelsPerUpdate_;
  int32_t stripShift = kStripShift;
  MergeClose(Pieces_, slack, stripShift, Rects_);
  while (Rects_.size() > kMaxRects) {
    slack = std::min(slack * 4, frameCost);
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
  const int64_t listCost = TotalCost(Rects_) + static_cast<int64_t>(Rects_.size()) * PixelsPerUpdate_;
  if (SizeOf(bounds) + PixelsPerUpdate_ < listCost) Rects_.assign(1, bounds);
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
// right; each joins whichever of the last few rectangles grown its union
// with adds the fewest pixels, when those are at most slack, or starts a
// rectangle of its own. Rectangles of the strip above are still among
// them, so that boxes close together across a strip's edge go as one.
void TChangedRects::MergeClose(std::vector<TFrameRect>& pieces, int64_t slack, int32_t stripShift,
                               std::vector<TFrameRect>& merged) {
  SortIntoStrips(pieces, stripShift);
  merged.clear();
  Open_.clear();
  const int32_t stripRows = int32_t{1} << stripShift;
  for (const TFrameRect& rect : pieces) {
    // A rectangle ending a strip or more above this one's top is done.
    const int32_t stripTop = (rect.Top >> stripShift) << stripShift;
    size_t kept = 0;
    for (const TOpenRect& open : Open_) {
      if (open.Rect.Bottom + stripRows <= stripTop) {
        merged.push_back(open.Rect);
      } else {
        Open_[kept++] = open;
      }
    }
    Open_.resize(kept);
    const int64_t rectArea = SizeOf(rect);
    size_t best = Open_.size();
    int64_t bestAdded = slack;
    for (size_t i = 0; i < Open_.size(); ++i) {
      const int64_t added = SizeOf(Union(Open_[i].Rect, rect)) - Open_[i].Area - rectArea;
      if (added <= bestAdded) {
        best = i;
        bestAdded = added;
      }
    }
    if (best < Open_.size()) {
      Open_[best].Rect = Union(Open_[best].Rect, rect);
      Open_[best].Area = SizeOf(Open_[best].Rect);
      continue;
    }
    if (Open_.size() == kOpenRects) {
      merged.push_back(Open_.front().Rect);
      Open_.erase(Open_.begin());
    }
    Open_.push_back({rect, rectArea});
  }
  for (const TOpenRect& open : Open_) merged.push_back(open.Rect);
  // Sent top to bottom, so that the screen walks its memory in order.
  SortIntoStrips(merged, stripShift);
}

}  // namespace qx
