#include <gtest/gtest.h>

#include <new>
#include <utility>
#include <vector>

#include "common/AllocationProbe.h"
#include "common/uErrors.h"
#include "common/uRowBands.h"
#include "common/uSceneBitmap.h"

namespace qx {
namespace {

TEST(SceneBitmap, ResizingLeavesEveryPixelWhite) {
  TBitmap bitmap(3, 2);
  bitmap.Fill(0x12345678);
  bitmap.SetSize(2, 4);
  ASSERT_EQ(bitmap.PixelCount(), 8u);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(bitmap.Pixel(x, y), kWhite);
}

TEST(SceneBitmap, RowZeroIsTheTopRowAndRowsAreContiguous) {
  TBitmap bitmap(2, 2);
  bitmap.ScanLine(0)[1] = 7;
  bitmap.ScanLine(1)[0] = 9;
  EXPECT_EQ(bitmap.Data()[1], 7u);
  EXPECT_EQ(bitmap.Data()[2], 9u);
}

TEST(SceneBitmap, ScanLineOutsideTheBitmapRaises) {
  TBitmap bitmap(2, 2);
  for (int y : {-1, 2, 1000}) {
    SCOPED_TRACE(y);
    try {
      bitmap.ScanLine(y);
      FAIL() << "no error";
    } catch (const EQxError& error) {
      EXPECT_STREQ(error.what(), "Scan line index out of range");
    }
  }
  EXPECT_THROW(TBitmap().ScanLine(0), EQxError);
}

TEST(SceneBitmap, NegativeSidesCountAsZeroAndHugeSizesAreRefused) {
  TBitmap bitmap(-5, 3);
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.Height(), 3);
  bitmap.SetSize(4, 4);
  EXPECT_THROW(bitmap.SetSize(100000, 100000), EQxError);
  EXPECT_THROW(bitmap.SetSize(TBitmap::kMaxSide + 1, 1), EQxError);
  EXPECT_EQ(bitmap.Width(), 4) << "a refused size leaves the bitmap as it was";
  EXPECT_TRUE(TBitmap::SizeAllowed(7680, 4320));
}

TEST(SceneBitmap, AFailedAllocationLeavesAConsistentEmptyBitmap) {
  for (bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "SetSizeForOverwrite" : "SetSize");
    TBitmap bitmap(4, 4);
    {
      const test::TAllocationLimit limit(1024);
      EXPECT_THROW(overwrite ? bitmap.SetSizeForOverwrite(100, 100) : bitmap.SetSize(100, 100), std::bad_alloc);
    }
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_EQ(bitmap.PixelCount(), 0u);
    EXPECT_THROW(bitmap.ScanLine(0), EQxError);
    bitmap.SetSize(2, 3);
    EXPECT_EQ(bitmap.Pixel(1, 2), kWhite) << "the bitmap is usable again";
  }
}

TEST(SceneBitmap, DrawCopiesClippedToTheTarget) {
  TBitmap source(2, 2);
  source.Fill(1);
  source.SetPixel(1, 1, 2);
  TBitmap target(3, 3);
  target.Draw(source, 2, -1);
  EXPECT_EQ(target.Pixel(2, 0), 1u);
  EXPECT_EQ(target.Pixel(1, 0), kWhite);
  EXPECT_EQ(target.Pixel(2, 1), kWhite);
  target.Draw(source, -1, 1);
  EXPECT_EQ(target.Pixel(0, 2), 2u);
  target.Draw(source, 5, 5);  // wholly outside: nothing
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// A 5 x 3 view with a pitch of 8 over memory whose gaps hold a marker, so
// that anything written beside the view shows.
class SceneBitmapView : public testing::Test {
 protected:
  static constexpr TPixel kGap = 0xDEADBEEF;
  static constexpr int32_t kPitch = 8;
  std::vector<TPixel> Memory = std::vector<TPixel>(kPitch * 3, kGap);
  TBitmap View = TBitmap::View(Memory.data(), 5, 3, kPitch);

  bool GapsUntouched() const {
    for (size_t i = 0; i < Memory.size(); ++i) {
      if (i % kPitch >= 5 && Memory[i] != kGap) return false;
    }
    return true;
  }
};

TEST_F(SceneBitmapView, RowsLiePitchApartInTheCallersMemory) {
  EXPECT_FALSE(View.OwnsPixels());
  EXPECT_EQ(View.Pitch(), kPitch);
  EXPECT_EQ(View.PixelCount(), 15u);
  EXPECT_EQ(View.Row(2), Memory.data() + 2 * kPitch);
  View.SetPixel(4, 1, 7);
  EXPECT_EQ(Memory[kPitch + 4], 7u);
  EXPECT_THROW(View.SetPixel(5, 1, 7), EQxError);
  EXPECT_TRUE(GapsUntouched());
}

TEST_F(SceneBitmapView, FillAndDrawStayInsideTheView) {
  View.Fill(1);
  TBitmap patch(3, 3, 2);
  View.Draw(patch, 3, -1);
  EXPECT_TRUE(GapsUntouched());
  EXPECT_EQ(View.Pixel(2, 0), 1u);
  EXPECT_EQ(View.Pixel(3, 0), 2u);
  EXPECT_EQ(View.Pixel(4, 1), 2u);
  EXPECT_EQ(View.Pixel(4, 2), 1u);
}

TEST_F(SceneBitmapView, ACopyOwnsPackedPixelsAndComparesEqual) {
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) View.SetPixel(x, y, static_cast<TPixel>(10 * y + x));
  const TBitmap copy = View;
  EXPECT_TRUE(copy.OwnsPixels());
  EXPECT_EQ(copy.Pitch(), 5);
  EXPECT_EQ(copy, View);
  EXPECT_EQ(copy.Pixel(4, 2), 24u);
  View.SetPixel(0, 0, 99);
  EXPECT_NE(copy, View);
}

TEST_F(SceneBitmapView, AMovedViewStillLooksAtTheSameMemory) {
  TBitmap moved = std::move(View);
  EXPECT_EQ(moved.Data(), Memory.data());
  EXPECT_TRUE(View.Empty());
  EXPECT_EQ(View.Data(), nullptr);
  moved.SetSize(2, 2);  // a resized view owns new pixels
  EXPECT_TRUE(moved.OwnsPixels());
  EXPECT_NE(moved.Data(), Memory.data());
  EXPECT_TRUE(GapsUntouched());
}

TEST(SceneBitmapViewErrors, BadViewsAreRefused) {
  TPixel pixels[4] = {};
  EXPECT_THROW(TBitmap::View(pixels, 2, 2, 1), EQxError);
  EXPECT_THROW(TBitmap::View(nullptr, 2, 2, 2), EQxError);
  EXPECT_THROW(TBitmap::View(pixels, -1, 2, 2), EQxError);
  EXPECT_THROW(TBitmap::View(pixels, TBitmap::kMaxSide + 1, 1, TBitmap::kMaxSide + 1), EQxError);
  EXPECT_TRUE(TBitmap::View(nullptr, 0, 0, 0).Empty());
}

// The bands of marked rows, and closing the small gaps between them.
TEST(RowBands, MarkedRowsBecomeBandsAndSmallGapsClose) {
  const std::vector<uint8_t> marks = {1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1};
  std::vector<TRowBand> bands = {{7, 8}};
  BandsOfMarkedRows(marks, bands);
  EXPECT_EQ(bands, (std::vector<TRowBand>{{0, 2}, {4, 5}, {9, 11}}));
  const struct {
    int32_t Gap;
    std::vector<TRowBand> Merged;
  } cases[] = {{0, {{0, 2}, {4, 5}, {9, 11}}}, {2, {{0, 5}, {9, 11}}}, {4, {{0, 11}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Gap);
    std::vector<TRowBand> merged;
    MergeCloseBands(bands, c.Gap, merged);
    EXPECT_EQ(merged, c.Merged);
  }
  BandsOfMarkedRows({0, 0}, bands);
  EXPECT_TRUE(bands.empty());
}

}  // namespace
}  // namespace qx
