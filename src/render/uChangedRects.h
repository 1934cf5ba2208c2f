#pragma once
// The rectangles of a frame that go to the screen: the water rows that
// changed, as bands the frame's width, and the small boxes the weather drew
// on or put back. Every rectangle is one more update for the screen, which
// costs about as much as copying kPixelsPerUpdate more pixels; so boxes
// whose union adds fewer pixels than that are sent as one, the list never
// holds more than kMaxRects, and one rectangle round them all is sent
// instead when that costs less. Together the rectangles cover every pixel
// of the bands and boxes.

#include <cstdint>
#include <span>
#include <vector>

#include "common/uFrameRect.h"
#include "common/uRowBands.h"

namespace qx {

class TChangedRects {
 public:
  // Measured under Xvfb at 1920 x 1080, one more update costs about as
  // much as 1,300 more pixels.
  static constexpr size_t kMaxRects = 512;
  static constexpr int64_t kPixelsPerUpdate = 1024;
  // Water bands this close are sent as one: a band's update costs more
  // than the few rows between them.
  static constexpr int32_t kLargestRowGapToClose = 8;

  // What one more update costs the screen, as a number of pixels copied:
  // kPixelsPerUpdate unless set. A screen whose every rectangle is a call
  // of its own states more. At least 1; the next Build uses it.
  void SetPixelsPerUpdate(int64_t pixels) { PixelsPerUpdate_ = pixels > 1 ? pixels : 1; }
  int64_t PixelsPerUpdate() const { return PixelsPerUpdate_; }

  // The rectangles of a width x height frame whose changed water rows are
  // waterRows (top to bottom) and whose weather changed the pixels inside
  // the boxes (clipped to the frame). Replaces the last list.
  void Build(int32_t width, int32_t height, const std::vector<TRowBand>& waterRows,
             std::span<const TFrameRect> boxes, std::span<const TFrameRect> moreBoxes);

  // Top to bottom by strips of rows, left to right in a strip; they may
  // overlap.
  const std::vector<TFrameRect>& Rects() const { return Rects_; }

 private:
  void AddDryPieces(const TFrameRect& box, int32_t width, int32_t height);
  // Strips of 2^stripShift rows.
  void SortIntoStrips(std::vector<TFrameRect>& rects, int32_t stripShift);
  void MergeClose(std::vector<TFrameRect>& pieces, int64_t slack, int32_t stripShift, std::vector<TFrameRect>& merged);
  void BoundIfCheaper();

  int64_t PixelsPerUpdate_ = kPixelsPerUpdate;
  std::vector<TRowBand> Bands_;
  std::vector<uint8_t> WaterRows_;
  // Entry y: how many of the rows above row y lie in a water band.
  std::vector<int32_t> WaterRowsAbove_;
  std::vector<TFrameRect> Pieces_;
  std::vector<TFrameRect> Rects_;
  std::vector<TFrameRect> Sorted_;
  std::vector<size_t> StripStarts_;
};

}  // namespace qx
