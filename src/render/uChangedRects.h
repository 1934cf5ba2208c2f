#pragma once
// The rectangles of a frame that go to the screen: the water rows that
// changed, as bands the frame's width, and the small boxes the weather drew
// on or put back. Every rectangle is one more update for the screen, which
// costs about as much as copying kPixelsPerUpdate more pixels, a row's
// pixels counted by the whole cache lines they lie in (a narrow box costs by
// its rows); so boxes whose union adds fewer pixels than that are sent as
// one, the list never holds more than kMaxRects, and one rectangle round
// them all is sent instead when that costs less. Together the rectangles cover every pixel
// of the bands and boxes.

#include <cstdint>
#include <span>
#include <vector>

#include "common/uFrameRect.h"
#include "common/uRowBands.h"

namespace qx {

class TChangedRects {
 public:
  // Measured under Xvfb at 1920 x 1080, one more update costs about
  // 0.5 microseconds, as much as some 20 cache lines of pixels the program
  // has just drawn: about 350 pixels, counted as the cost below counts them.
  static constexpr size_t kMaxRects = 512;
  static constexpr int64_t kPixelsPerUpdate = 384;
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
  // the boxes (clipped to the frame). Replaces the last list. Boxes that
  // come in the same order of particles in both lists (what the particles
  // covered in the last frame, then in this one) are sent as one where
  // their union adds few pixels; any boxes are covered all the same.
  void Build(int32_t width, int32_t height, const std::vector<TRowBand>& waterRows,
             std::span<const TFrameRect> boxes, std::span<const TFrameRect> moreBoxes);

  // Top to bottom by strips of rows, left to right in a strip (by blocks
  // of a few columns); they may overlap.
  const std::vector<TFrameRect>& Rects() const { return Rects_; }

 private:
  void ClipBands(int32_t height);
  // Entry y of WaterRowsAbove_ for every row and the frame's bottom.
  void CountWaterRows(int32_t height);
  void AddBoxPairs(std::span<const TFrameRect> first, std::span<const TFrameRect> second, int32_t width,
                   int32_t height);
  // Box: clipped to the frame.
  void AddDryPieces(const TFrameRect& box);
  void AddPiecesAcrossBands(const TFrameRect& box);
  // Strips of 2^stripShift rows.
  void SortIntoStrips(std::vector<TFrameRect>& rects, int32_t stripShift);
  template <class TKey>
  void SortByKey(const std::vector<TFrameRect>& from, std::vector<TFrameRect>& to, size_t keys, TKey key);
  void MergeClose(std::vector<TFrameRect>& pieces, int64_t slack, int32_t stripShift, std::vector<TFrameRect>& merged);
  void BoundIfCheaper();

  int64_t PixelsPerUpdate_ = kPixelsPerUpdate;
  int32_t Width_ = 0;
  int32_t Height_ = 0;
  // The water bands with their gaps closed, clipped to the frame.
  std::vector<TRowBand> Bands_;
  // Entry y: how many of the rows above row y lie in a water band.
  std::vector<int32_t> WaterRowsAbove_;
  std::vector<TFrameRect> Pieces_;
  std::vector<TFrameRect> Rects_;
  std::vector<TFrameRect> Sorted_;
  std::vector<uint32_t> Starts_;
  // The rectangles being grown while merging, oldest first, with their areas.
  struct TOpenRect {
    TFrameRect Rect;
    int64_t Area = 0;
  };
  std::vector<TOpenRect> Open_;
};

}  // namespace qx
