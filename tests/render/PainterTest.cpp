/*
 * Checks which pixels TPainter sets when it draws ellipses and lines on a TBitmap. Small shapes
 * are turned into text by Picture and compared with the drawings in the parameter tables. Shapes
 * with coordinates up to the ends of int64_t check that clipping neither overflows nor shifts a
 * pixel. Seeded random shapes are drawn on a large and a small bitmap, and the shared window must
 * agree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "render/uPainter.h"

namespace qx {
namespace {

// Has to differ from the three drawing colours, because Picture recognises a pixel by its value
// alone.
constexpr TPixel kBackground = 0x01000000;
constexpr TPixel kOutline = RGBPixel(225, 225, 225);
constexpr TPixel kFill = RGBPixel(255, 255, 255);
constexpr TPixel kInk = RGBPixel(200, 0, 0);
// The distance from kMin to kMax is 2^64 - 1, which does not fit in int64_t, so subtracting one
// from the other overflows.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TBitmap Canvas(int32_t width, int32_t height) {
  TBitmap bitmap(width, height);
  bitmap.Fill(kBackground);
  return bitmap;
}

// The bitmap as text: '.' background, 'O' outline, '#' fill, '*' line ink.
std::vector<std::string> Picture(const TBitmap& bitmap) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    std::string row;
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      const TPixel p = bitmap.Pixel(x, y);
      // A colour outside the four known ones becomes '?', which no expected picture contains, so a
      // stray value fails the comparison.
      row += p == kBackground ? '.' : p == kOutline ? 'O' : p == kFill ? '#' : p == kInk ? '*' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// ---- Ellipses -------------------------------------------------------------

struct TEllipseCase {
  // Also becomes the last part of the test's name, so it must be unique in its table and hold just
  // letters, digits and underscores.
  std::string Name;
  int32_t Width, Height;  // of the box, drawn at (1, 1) with a free border
  // Includes the border, so a pixel drawn outside the box shows up as a mismatch. An outline pixel
  // is one with a bare neighbour above, below, left or right: in Oblong7x4 the second drawn row
  // begins with OO, since the row above covers just x 3 to 5 and leaves x 1 and 2 bare on top.
  std::vector<std::string> Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TEllipseCase.
void PrintTo(const TEllipseCase& c, std::ostream* os) { *os << c.Name; }

class EllipsePicture : public testing::TestWithParam<TEllipseCase> {};

TEST_P(EllipsePicture, DrawsTheseExactPixels) {
  const TEllipseCase& c = GetParam();
  TBitmap canvas = Canvas(c.Width + 2, c.Height + 2);
  // The box is half open, so X1 and Y1 are the first column and row outside it. Flake2 passes (1,
  // 1, 3, 3) and gets pixels 1 and 2 in both directions.
  TPainter(canvas).FillEllipse(1, 1, 1 + c.Width, 1 + c.Height, kOutline, kFill);
  EXPECT_EQ(Picture(canvas), c.Expected);
}

// Sizes 2, 3 and 4 are the snow flakes; the others show the same rule on
// larger and oblong boxes.
INSTANTIATE_TEST_SUITE_P(Painter, EllipsePicture,
                         testing::Values(
                             TEllipseCase{"Flake2", 2, 2,
                                          {"....",
                                           ".OO.",
                                           ".OO.",
                                           "...."}},
                             TEllipseCase{"Flake3", 3, 3,
                                          {".....",
                                           "..O..",
                                           ".O#O.",
                                           "..O..",
                                           "....."}},
                             TEllipseCase{"Flake4", 4, 4,
                                          {"......",
                                           "..OO..",
                                           ".O##O.",
                                           ".O##O.",
                                           "..OO..",
                                           "......"}},
                             TEllipseCase{"One", 1, 1,
                                          {"...",
                                           ".O.",
                                           "..."}},
                             TEllipseCase{"Five", 5, 5,
                                          {".......",
                                           "..OOO..",
                                           ".O###O.",
                                           ".O###O.",
                                           ".O###O.",
                                           "..OOO..",
                                           "......."}},
                             TEllipseCase{"Six", 6, 6,
                                          {"........",
                                           "...OO...",
                                           "..O##O..",
                                           ".O####O.",
                                           ".O####O.",
                                           "..O##O..",
                                           "...OO...",
                                           "........"}},
                             TEllipseCase{"Oblong7x4", 7, 4,
                                          {".........",
                                           "...OOO...",
                                           ".OO###OO.",
                                           ".OO###OO.",
                                           "...OOO...",
                                           "........."}},
                             TEllipseCase{"Flat4x1", 4, 1,
                                          {"......",
                                           ".OOOO.",
                                           "......"}}),
                         [](const auto& info) { return info.param.Name; });

// A box with X1 <= X0 or Y1 <= Y0 holds no pixel. The last one runs backwards over the whole
// range, where X1 - X0 would overflow, so emptiness has to be found by comparing the ends.
TEST(Painter, EmptyOrReversedBoxDrawsNothing) {
  const struct {
    int64_t X0, Y0, X1, Y1;
  } boxes[] = {{2, 2, 2, 5}, {2, 2, 5, 2}, {5, 2, 2, 5}, {2, 5, 5, 2}, {kMax, kMax, kMin, kMin}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(testing::Message() << b.X0 << "," << b.Y0 << " " << b.X1 << "," << b.Y1);
    TBitmap canvas = Canvas(8, 8);
    TPainter(canvas).FillEllipse(b.X0, b.Y0, b.X1, b.Y1, kOutline, kFill);
    EXPECT_EQ(canvas, Canvas(8, 8));
  }
}

// The bitmap lies near the middle of these ellipses, so their outline is far away and the visible
// pixels are all fill. Even the smallest has its edge about 100,000 pixels off. For the largest, a
// squared radius no longer fits in 64 bits.
TEST(Painter, EllipseFarLargerThanTheBitmapFillsItAndStaysInside) {
  const struct {
    int64_t X0, Y0, X1, Y1;
  } boxes[] = {{-1'000'000'000'000'000'000, -1'000'000'000'000'000'000, 1'000'000'000'000'000'000,
                1'000'000'000'000'000'000},
               {kMin, kMin, kMax, kMax},
               {-100'000, -100'000, 100'000, 100'000}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(testing::Message() << b.X0 << "," << b.Y0 << " " << b.X1 << "," << b.Y1);
    TBitmap canvas = Canvas(8, 8);
    TPainter(canvas).FillEllipse(b.X0, b.Y0, b.X1, b.Y1, kOutline, kFill);
    TBitmap filled(8, 8);
    filled.Fill(kFill);
    EXPECT_EQ(canvas, filled);
  }
}

// Rows 2 and 3 are the top and bottom of a box two rows high, so their pixels have a bare side and
// take the outline colour. The box is 2^41 wide and centred on x = 0, which puts columns 0 to 5
// where both rows are covered.
TEST(Painter, VeryWideFlatEllipseIsAllOutlineOnItsTwoRows) {
  TBitmap canvas = Canvas(6, 6);
  TPainter(canvas).FillEllipse(-(int64_t{1} << 40), 2, int64_t{1} << 40, 4, kOutline, kFill);
  EXPECT_EQ(Picture(canvas), (std::vector<std::string>{"......", "......", "OOOOOO", "OOOOOO", "......", "......"}));
}

// The first four boxes touch the bitmap edge to edge: X0 = 8 is the first column past it, and X1 =
// 0 is itself excluded. The last two sit at the ends of int64_t, where adding X0 and X1 to find a
// centre would overflow.
TEST(Painter, EllipseWhollyOutsideDrawsNothing) {
  const struct {
    int64_t X0, Y0, X1, Y1;
  } boxes[] = {{8, 0, 12, 4}, {-4, 0, 0, 4}, {0, 8, 4, 12}, {0, -4, 4, 0}, {kMax - 4, kMax - 4, kMax, kMax},
               {kMin, kMin, kMin + 4, kMin + 4}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(testing::Message() << b.X0 << "," << b.Y0);
    TBitmap canvas = Canvas(8, 8);
    TPainter(canvas).FillEllipse(b.X0, b.Y0, b.X1, b.Y1, kOutline, kFill);
    EXPECT_EQ(canvas, Canvas(8, 8));
  }
}

// Both shapes cover the origin, so it is the bitmap's zero size, not the shape's position, that
// must stop the drawing.
TEST(Painter, NothingHappensOnAnEmptyBitmap) {
  TBitmap empty;
  TPainter(empty).FillEllipse(-2, -2, 4, 4, kOutline, kFill);
  TPainter(empty).Line(-2, -2, 4, 4, kInk);
  EXPECT_EQ(empty.PixelCount(), 0u);
}

// ---- Lines ----------------------------------------------------------------

struct TLineCase {
  std::string Name;
  // The line starts at (X0, Y0) and stops one step before (X1, Y1): Horizontal from 0 to 4 sets x
  // 0 to 3, and ZeroLength sets nothing.
  int64_t X0, Y0, X1, Y1;
  std::vector<std::string> Expected;  // on a 6 x 6 bitmap
};

void PrintTo(const TLineCase& c, std::ostream* os) { *os << c.Name; }

class LinePicture : public testing::TestWithParam<TLineCase> {};

TEST_P(LinePicture, DrawsTheseExactPixels) {
  const TLineCase& c = GetParam();
  TBitmap canvas = Canvas(6, 6);
  TPainter(canvas).Line(c.X0, c.Y0, c.X1, c.Y1, kInk);
  EXPECT_EQ(Picture(canvas), c.Expected);
}

// A line takes one step per pixel along its longer axis and rounds the other coordinate. Shallow
// has y = 0.4x, so x 0 to 4 give 0, 0.4, 0.8, 1.2 and 1.6 and land on rows 0, 0, 1, 1 and 2. In
// HalfStep y is 0.5 at x = 1 and goes to row 1; drawn back from (4, 2) it goes to row 0. Clipping
// must not disturb this: LeavingTheBitmap still puts 3.5 at x = 4 on row 4.
INSTANTIATE_TEST_SUITE_P(Painter, LinePicture,
                         testing::Values(
                             TLineCase{"Horizontal", 0, 1, 4, 1,
                                       {"......", "****..", "......", "......", "......", "......"}},
                             TLineCase{"HorizontalLeftwards", 4, 1, 0, 1,
                                       {"......", ".****.", "......", "......", "......", "......"}},
                             TLineCase{"Vertical", 2, 0, 2, 3,
                                       {"..*...", "..*...", "..*...", "......", "......", "......"}},
                             TLineCase{"VerticalUpwards", 2, 5, 2, 2,
                                       {"......", "......", "......", "..*...", "..*...", "..*..."}},
                             TLineCase{"Diagonal", 0, 0, 3, 3,
                                       {"*.....", ".*....", "..*...", "......", "......", "......"}},
                             TLineCase{"AntiDiagonal", 5, 0, 1, 4,
                                       {".....*", "....*.", "...*..", "..*...", "......", "......"}},
                             TLineCase{"Shallow", 0, 0, 5, 2,
                                       {"**....", "..**..", "....*.", "......", "......", "......"}},
                             TLineCase{"ShallowReversed", 5, 2, 0, 0,
                                       {".*....", "..**..", "....**", "......", "......", "......"}},
                             TLineCase{"Steep", 0, 0, 2, 5,
                                       {"*.....", "*.....", ".*....", ".*....", "..*...", "......"}},
                             TLineCase{"SteepUpwards", 1, 5, 3, 0,
                                       {"......", "...*..", "..*...", "..*...", ".*....", ".*...."}},
                             // An exact half step rounds away from the start,
                             // so the reversed line takes the other pixels.
                             TLineCase{"HalfStep", 0, 0, 4, 2,
                                       {"*.....", ".**...", "...*..", "......", "......", "......"}},
                             TLineCase{"HalfStepReversed", 4, 2, 0, 0,
                                       {".*....", "..**..", "....*.", "......", "......", "......"}},
                             TLineCase{"SingleStep", 2, 2, 3, 2,
                                       {"......", "......", "..*...", "......", "......", "......"}},
                             TLineCase{"ZeroLength", 2, 2, 2, 2,
                                       {"......", "......", "......", "......", "......", "......"}},
                             TLineCase{"EnteringFromOutside", -3, 1, 3, 1,
                                       {"......", "***...", "......", "......", "......", "......"}},
                             TLineCase{"LeavingTheBitmap", 3, 3, 9, 6,
                                       {"......", "......", "......", "...*..", "....**", "......"}}),
                         [](const auto& info) { return info.param.Name; });

// The longest of these lines has 2^64 - 1 steps, far too many to walk, so the visible part has to
// be computed directly and still match what the full walk would set. Doubles near 10^18 are 128
// apart, too coarse to tell neighbouring pixels apart.
TEST(Painter, FarAwayLinesAreClippedExactly) {
  const int64_t e18 = 1'000'000'000'000'000'000;
  const std::vector<std::string> nothing(8, "........");
  const struct {
    const char* Name;
    int64_t X0, Y0, X1, Y1;
    // The steep case has x = y / 10^18, which is 0 at row 0 and still rounds to 0 at row 7, so
    // column 0 is inked from top to bottom.
    std::vector<std::string> Expected;  // on an 8 x 8 bitmap
  } cases[] = {
      {"row 5 of a line across the whole range", -e18, 5, e18, 5,
       {"........", "........", "........", "........", "........", "********", "........", "........"}},
      {"leftwards from the far right", kMax, 3, kMin, 3,
       {"........", "........", "........", "********", "........", "........", "........", "........"}},
      {"the diagonal of the widest line", kMin, kMin, kMax, kMax,
       {"*.......", ".*......", "..*.....", "...*....", "....*...", ".....*..", "......*.", ".......*"}},
      {"a steep line reaching column 0 at its middle", -4, -4 * e18, 4, 4 * e18,
       {"*.......", "*.......", "*.......", "*.......", "*.......", "*.......", "*.......", "*......."}},
      {"passing right of the bitmap", 100, -e18, 100, e18, nothing},
      {"along the far left edge", kMin, 0, kMin, kMax, nothing},
      {"far above, shallow", -e18, -e18, e18, -e18 + 3, nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap canvas = Canvas(8, 8);
    TPainter(canvas).Line(c.X0, c.Y0, c.X1, c.Y1, kInk);
    EXPECT_EQ(Picture(canvas), c.Expected);
  }
}

// The hints ahead of drawing write nothing, wherever the shape lies, the
// far-away coordinates of the clipping cases included (UBSan watches their
// arithmetic).
TEST(Painter, PrefetchHintsLeaveTheBitmapAsItIs) {
  const int64_t e18 = 1'000'000'000'000'000'000;
  const struct {
    int64_t X0, Y0, X1, Y1;
  } shapes[] = {{1, 1, 4, 4},       {-3, -3, 2, 2},   {6, 6, 12, 12},      {-e18, 5, e18, 5}, {kMax, 3, kMin, 3},
                {kMin, kMin, kMax, kMax}, {-4, -4 * e18, 4, 4 * e18}, {100, 0, 100, 7}, {3, 9, 3, 9},
                {2147483647, 0, -2147483647, 7}, {0, 0, 7, 7}, {7, 0, 0, 7}};
  const TBitmap before = Canvas(8, 8);
  for (const auto& shape : shapes) {
    TBitmap canvas = Canvas(8, 8);
    const TPainter painter(canvas);
    // The same four numbers serve as a box and as a line, so the box hint also meets reversed
    // corners and, with 3,9, an empty box below the bitmap. The shape with 2147483647 spans nearly
    // 2^32 columns, more than int32_t holds.
    painter.PrefetchBox(shape.X0, shape.Y0, shape.X1, shape.Y1);
    painter.PrefetchLine(shape.X0, shape.Y0, shape.X1, shape.Y1);
    EXPECT_EQ(Picture(canvas), Picture(before));
  }
  TBitmap empty;
  TPainter(empty).PrefetchLine(0, 0, 5, 5);
  TPainter(empty).PrefetchBox(0, 0, 5, 5);
}

// ---- Clipping -------------------------------------------------------------

// Drawing on a small bitmap must give exactly the matching window of the
// same drawing on a bitmap large enough to hold it whole.
class ClippedDrawing : public testing::Test {
 protected:
  // Moves the smallest coordinate, -24, to 0 and the largest, 39, to 63. Changing it means
  // adjusting the bounds in Coordinate and the size of the large bitmap too.
  static constexpr int32_t kOffset = 24;  // the small bitmap's place in the large one
  static constexpr int32_t kSmall = 16;

  // ASSERT_EQ leaves just this helper, not the calling test: the first wrong pixel of a drawing is
  // reported and the loop goes on to the next shape.
  void ExpectWindowMatches(const TBitmap& large, const TBitmap& small) {
    for (int32_t y = 0; y < kSmall; ++y)
      for (int32_t x = 0; x < kSmall; ++x)
        ASSERT_EQ(small.Pixel(x, y), large.Pixel(x + kOffset, y + kOffset)) << "at " << x << "," << y;
  }

  // A coordinate of the small bitmap from -24 to 39: the shape may lie
  // anywhere around it, and always inside the 64 x 64 large one.
  int64_t Coordinate() { return std::uniform_int_distribution<int64_t>(-kOffset, 39)(Random_); }

  // GoogleTest builds a new fixture for each test, so both tests start from this seed whatever
  // order they run in.
  std::mt19937 Random_{20240611};
};

TEST_F(ClippedDrawing, EllipsesMatchTheUnclippedDrawing) {
  for (int i = 0; i < 400; ++i) {
    int64_t x0 = Coordinate(), y0 = Coordinate(), x1 = Coordinate(), y1 = Coordinate();
    // A reversed box draws nothing. Without the swaps about three boxes in four would be reversed
    // on some axis and merely compare two blank bitmaps.
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    SCOPED_TRACE(testing::Message() << x0 << "," << y0 << " " << x1 << "," << y1);
    TBitmap large = Canvas(64, 64), small = Canvas(kSmall, kSmall);
    TPainter(large).FillEllipse(x0 + kOffset, y0 + kOffset, x1 + kOffset, y1 + kOffset, kOutline, kFill);
    TPainter(small).FillEllipse(x0, y0, x1, y1, kOutline, kFill);
    ExpectWindowMatches(large, small);
  }
}

TEST_F(ClippedDrawing, LinesMatchTheUnclippedDrawing) {
  for (int i = 0; i < 400; ++i) {
    // Not sorted as the ellipse corners are: the direction decides how half steps round and which
    // end is left out.
    const int64_t x0 = Coordinate(), y0 = Coordinate(), x1 = Coordinate(), y1 = Coordinate();
    SCOPED_TRACE(testing::Message() << x0 << "," << y0 << " " << x1 << "," << y1);
    TBitmap large = Canvas(64, 64), small = Canvas(kSmall, kSmall);
    TPainter(large).Line(x0 + kOffset, y0 + kOffset, x1 + kOffset, y1 + kOffset, kInk);
    TPainter(small).Line(x0, y0, x1, y1, kInk);
    ExpectWindowMatches(large, small);
  }
}

TEST(Painter, LineSetsOnePixelPerStepAndEndsBesideItsEndPoint) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int64_t> coordinate(0, 31);
  for (int i = 0; i < 200; ++i) {
    // These stay inside the 32 x 32 canvas, so clipping cannot take pixels away from the count
    // below.
    const int64_t x0 = coordinate(random), y0 = coordinate(random), x1 = coordinate(random),
                  y1 = coordinate(random);
    SCOPED_TRACE(testing::Message() << x0 << "," << y0 << " " << x1 << "," << y1);
    TBitmap canvas = Canvas(32, 32);
    TPainter(canvas).Line(x0, y0, x1, y1, kInk);
    size_t inked = 0;
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 32; ++x) inked += canvas.Pixel(x, y) == kInk ? 1 : 0;
    // From (3, 4) to (10, 6) this is max(7, 2) = 7. A skipped step lowers the count, and drawing
    // the end point raises it.
    EXPECT_EQ(inked, static_cast<size_t>(std::max(std::abs(x1 - x0), std::abs(y1 - y0))));
    // A zero-length line sets nothing, so its start stays background and neither check applies.
    if (x0 != x1 || y0 != y1) {
      EXPECT_EQ(canvas.Pixel(static_cast<int32_t>(x0), static_cast<int32_t>(y0)), kInk) << "start set";
      EXPECT_EQ(canvas.Pixel(static_cast<int32_t>(x1), static_cast<int32_t>(y1)), kBackground) << "end left out";
    }
  }
}

}  // namespace
}  // namespace qx
