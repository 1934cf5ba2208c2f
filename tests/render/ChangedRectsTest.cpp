// The rectangles a frame sends to the screen: the changed water rows as
// bands the frame's width, the weather's boxes outside them, merged where
// one update is cheaper than two, never more than the list's bound, and
// always covering every pixel they were given.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "render/uChangedRects.h"

namespace qx {
namespace {

bool Covered(const std::vector<TFrameRect>& rects, int32_t x, int32_t y) {
  return std::any_of(rects.begin(), rects.end(), [&](const TFrameRect& r) { return r.Contains(x, y); });
}

void ExpectCovers(const std::vector<TFrameRect>& rects, const TFrameRect& box) {
  for (int32_t y = box.Top; y < box.Bottom; ++y) {
    for (int32_t x = box.Left; x < box.Right; ++x) {
      ASSERT_TRUE(Covered(rects, x, y)) << x << ", " << y;
    }
  }
}

int64_t TotalArea(const std::vector<TFrameRect>& rects) {
  int64_t area = 0;
  for (const TFrameRect& rect : rects) area += rect.Area();
  return area;
}

// Count width x height boxes whose top left corners are drawn from seed,
// each within corners (Right and Bottom included).
std::vector<TFrameRect> ScatteredBoxes(unsigned seed, int count, const TFrameRect& corners, int32_t width,
                                       int32_t height) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> column(corners.Left, corners.Right);
  std::uniform_int_distribution<int32_t> row(corners.Top, corners.Bottom);
  std::vector<TFrameRect> boxes;
  for (int i = 0; i < count; ++i) {
    const int32_t x = column(random);
    const int32_t y = row(random);
    boxes.push_back({x, y, x + width, y + height});
  }
  return boxes;
}

TEST(ChangedRects, WaterBandsSpanTheFrameAndCloseSmallGaps) {
  TChangedRects rects;
  rects.Build(100, 200, {{10, 20}, {25, 30}, {60, 70}}, {}, {});
  EXPECT_EQ(rects.Rects(), (std::vector<TFrameRect>{{0, 10, 100, 30}, {0, 60, 100, 70}}));
}

// A box's rows inside a water band go with the band; the rest of the box
// is sent on its own, cut where a band crosses it.
TEST(ChangedRects, BoxesLeaveOutTheRowsOfWaterBands) {
  TChangedRects rects;
  const std::vector<TFrameRect> boxes = {{400, 12, 403, 18}, {80, 50, 180, 120}, {500, 70, 503, 80}};
  rects.Build(1000, 200, {{60, 100}}, boxes, {});
  std::vector<TFrameRect> sent = rects.Rects();
  std::sort(sent.begin(), sent.end(), [](const TFrameRect& a, const TFrameRect& b) { return a.Top < b.Top; });
  EXPECT_EQ(sent, (std::vector<TFrameRect>{
                      {400, 12, 403, 18}, {80, 50, 180, 60}, {0, 60, 1000, 100}, {80, 100, 180, 120}}));
}

// Two flakes a few pixels apart cost less as one update; two at opposite
// ends of the frame would send a band of it, so they stay apart.
TEST(ChangedRects, NearBoxesMergeAndFarOnesStayApart) {
  struct TCase {
    TFrameRect Second;
    size_t Rects;
  };
  for (const TCase& c : {TCase{{106, 100, 110, 104}, 1}, TCase{{1800, 100, 1804, 104}, 2},
                         TCase{{100, 900, 104, 904}, 2}, TCase{{100, 160, 104, 164}, 2}}) {
    TChangedRects rects;
    const std::vector<TFrameRect> boxes = {{100, 100, 104, 104}};
    const std::vector<TFrameRect> second = {c.Second};
    rects.Build(1920, 1080, {}, boxes, second);
    EXPECT_EQ(rects.Rects().size(), c.Rects);
    ExpectCovers(rects.Rects(), boxes[0]);
    ExpectCovers(rects.Rects(), c.Second);
  }
}

// A screen copies a row by the cache lines it touches: two narrow boxes
// side by side in the same lines cost what one does and go as one, while
// one far below the other would add every row between them.
TEST(ChangedRects, BoxesCostByTheLinesOfTheirRows) {
  TChangedRects rects;
  const std::vector<TFrameRect> sideBySide = {{100, 300, 102, 340}, {108, 310, 110, 350}};
  rects.Build(1920, 1080, {}, sideBySide, {});
  EXPECT_EQ(rects.Rects(), (std::vector<TFrameRect>{{100, 300, 110, 350}}));
  const std::vector<TFrameRect> stacked = {{100, 300, 102, 340}, {100, 380, 102, 420}};
  rects.Build(1920, 1080, {}, stacked, {});
  EXPECT_EQ(rects.Rects(), stacked);
}

// Boxes close together on either side of a strip's edge go as one, and
// the list still runs top to bottom.
TEST(ChangedRects, CloseBoxesMergeAcrossAStripsEdge) {
  const std::vector<TFrameRect> boxes = {{100, 10, 104, 15}, {900, 12, 904, 14}, {102, 17, 106, 22},
                                         {500, 40, 504, 44}};
  TChangedRects rects;
  rects.Build(1920, 1080, {}, boxes, {});
  EXPECT_EQ(rects.Rects(), (std::vector<TFrameRect>{{100, 10, 106, 22}, {900, 12, 904, 14}, {500, 40, 504, 44}}));
}

// The weather hands over each particle's box of the last frame and of
// this one, in the same order of particles: the two go as one update, even
// across a strip's edge, and a particle that left the frame (here the
// second) or came in does not put the others out of step.
TEST(ChangedRects, AParticlesTwoBoxesGoAsOne) {
  const std::vector<TFrameRect> last = {{100, 12, 104, 16}, {900, 500, 904, 504}, {1500, 30, 1503, 42}};
  const std::vector<TFrameRect> now = {{101, 16, 105, 20}, {1500, 39, 1503, 51}, {40, 0, 44, 3}};
  TChangedRects rects;
  rects.Build(1920, 1080, {}, last, now);
  std::vector<TFrameRect> sent = rects.Rects();
  std::sort(sent.begin(), sent.end(), [](const TFrameRect& a, const TFrameRect& b) { return a.Left < b.Left; });
  EXPECT_EQ(sent, (std::vector<TFrameRect>{
                      {40, 0, 44, 3}, {100, 12, 105, 20}, {900, 500, 904, 504}, {1500, 30, 1503, 51}}));
}

// Thousands of scattered particles give at most the list's bound, still
// covering each of them, and far fewer pixels than the frame holds.
TEST(ChangedRects, ManyScatteredBoxesStayWithinTheBoundAndCovered) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> column(0, 1915);
  std::uniform_int_distribution<int32_t> row(0, 1060);
  std::vector<TFrameRect> flakes;
  std::vector<TFrameRect> streaks;
  for (int i = 0; i < 1000; ++i) {
    const int32_t x = column(random);
    const int32_t y = row(random);
    flakes.push_back({x, y, x + 4, y + 4});
    const int32_t streakX = column(random);
    const int32_t streakY = row(random);
    streaks.push_back({streakX, streakY, streakX + 2, streakY + 19});
  }
  TChangedRects rects;
  rects.Build(1920, 1080, {{700, 900}}, flakes, streaks);
  EXPECT_LE(rects.Rects().size(), TChangedRects::kMaxRects);
  for (const TFrameRect& box : flakes) ExpectCovers(rects.Rects(), box);
  for (const TFrameRect& box : streaks) ExpectCovers(rects.Rects(), box);
  EXPECT_LE(TotalArea(rects.Rects()), int64_t{1920} * 1080);
}

// A few hundred particles, as the demo scenes have, are sent with a few
// times the pixels they cover themselves, not with their rows.
TEST(ChangedRects, AFewHundredBoxesSendFewPixels) {
  const std::vector<TFrameRect> boxes = ScatteredBoxes(3, 300, {0, 0, 1915, 1060}, 3, 12);
  TChangedRects rects;
  rects.Build(1920, 1080, {}, boxes, {});
  EXPECT_LE(rects.Rects().size(), TChangedRects::kMaxRects);
  for (const TFrameRect& box : boxes) ExpectCovers(rects.Rects(), box);
  EXPECT_LT(TotalArea(rects.Rects()), 4 * 300 * 3 * 12);
}

// Where each update costs more, boxes farther apart are sent as one; the
// cost is never below one pixel.
TEST(ChangedRects, ADearerUpdateMergesFartherBoxes) {
  const std::vector<TFrameRect> boxes = {{100, 100, 104, 104}, {1800, 100, 1804, 104}};
  struct TCase {
    int64_t PixelsPerUpdate;
    size_t Rects;
  };
  for (const TCase& c : {TCase{TChangedRects::kPixelsPerUpdate, 2}, TCase{8192, 1}}) {
    TChangedRects rects;
    rects.SetPixelsPerUpdate(c.PixelsPerUpdate);
    rects.Build(1920, 1080, {}, boxes, {});
    EXPECT_EQ(rects.Rects().size(), c.Rects) << c.PixelsPerUpdate;
    for (const TFrameRect& box : boxes) ExpectCovers(rects.Rects(), box);
  }
  TChangedRects rects;
  rects.SetPixelsPerUpdate(0);
  EXPECT_EQ(rects.PixelsPerUpdate(), 1);
}

// Water bands far apart, and particles scattered over the frame, go as one
// rectangle round them all (not the whole frame) once that is cheaper
// than their updates; where updates are cheap they stay apart.
TEST(ChangedRects, OneRectangleRoundAllWhenUpdatesCostMore) {
  TChangedRects bands;
  bands.SetPixelsPerUpdate(100000);
  bands.Build(100, 1000, {{10, 20}, {900, 910}}, {}, {});
  EXPECT_EQ(bands.Rects(), (std::vector<TFrameRect>{{0, 10, 100, 910}}));
  bands.SetPixelsPerUpdate(TChangedRects::kPixelsPerUpdate);
  bands.Build(100, 1000, {{10, 20}, {900, 910}}, {}, {});
  EXPECT_EQ(bands.Rects(), (std::vector<TFrameRect>{{0, 10, 100, 20}, {0, 900, 100, 910}}));

  const std::vector<TFrameRect> streaks = ScatteredBoxes(5, 250, {8, 30, 1260, 980}, 3, 14);
  TChangedRects rects;
  rects.SetPixelsPerUpdate(32768);
  rects.Build(1280, 1024, {}, streaks, {});
  ASSERT_EQ(rects.Rects().size(), 1u);
  for (const TFrameRect& box : streaks) ExpectCovers(rects.Rects(), box);
  EXPECT_GE(rects.Rects()[0].Top, 30);
  EXPECT_LE(rects.Rects()[0].Bottom, 994);
}

// Boxes are clipped to the frame; an empty frame or none outside gives
// nothing to send.
TEST(ChangedRects, BoxesAreClippedToTheFrame) {
  TChangedRects rects;
  const std::vector<TFrameRect> boxes = {{-5, -5, 3, 2}, {98, 48, 120, 70}, {200, 10, 210, 20}};
  rects.Build(100, 50, {{-4, 0}, {45, 90}}, boxes, {});
  EXPECT_EQ(rects.Rects(), (std::vector<TFrameRect>{{0, 0, 3, 2}, {0, 45, 100, 50}}));
  rects.Build(0, 0, {{0, 5}}, boxes, {});
  EXPECT_TRUE(rects.Rects().empty());
}

}  // namespace
}  // namespace qx
