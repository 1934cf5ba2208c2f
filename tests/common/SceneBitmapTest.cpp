#include <gtest/gtest.h>

#include <new>

#include "common/AllocationProbe.h"
#include "common/uErrors.h"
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
