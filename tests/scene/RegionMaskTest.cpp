#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/uErrors.h"
#include "scene/uRegionMask.h"

namespace qx {
namespace {

constexpr TPixel W = kWhite;
constexpr TPixel C0 = 0x00000000;
constexpr TPixel C1 = 0x000000FF;
constexpr TPixel C2 = 0x00FF00FF;
constexpr TPixel C3 = 0x00FF0000;
constexpr TPixel C4 = 0x00FFFF00;

constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();

TEST(SplitRun, CodeIsTheRemainderAndLengthTheQuotientTowardZero) {
  struct TCase {
    int32_t Value;
    int32_t Code;
    int32_t Length;
  };
  const TCase cases[] = {
      {4034640, 0, 403464},
      {21, 1, 2},
      {0, 0, 0},
      {9, 9, 0},
      {-31, -1, -3},
      {-5, -5, 0},
      {-10, 0, -1},
      {kInt32Max, 7, 214748364},
      {kInt32Min, -8, -214748364},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    const TRun run = SplitRun(c.Value);
    EXPECT_EQ(run.Code, c.Code);
    EXPECT_EQ(run.Length, c.Length);
  }
}

TEST(CodeToColor, GivesTheMaskWordOfWaterCodesAndZeroOtherwise) {
  const std::pair<int32_t, TPixel> cases[] = {{0, C0}, {1, C1}, {2, C2}, {3, C3},        {4, C4},
                                              {5, 0},  {9, 0},  {-1, 0}, {kInt32Min, 0}, {kInt32Max, 0}};
  for (const auto& [code, word] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(CodeToColor(code), word);
  }
}

TEST(ColorToCode, MatchesOnlyExactMaskWords) {
  const std::pair<TPixel, int32_t> cases[] = {
      {C1, 1},         {C2, 2},         {C3, 3},         {C4, 4},         {0x00FFFFFF, 0},
      {0x00000000, 0}, {0xFF0000FF, 0}, {0x000000FE, 0}, {0x00FFFF01, 0}, {0xFFFFFFFF, 0},
  };
  for (const auto& [word, code] : cases) {
    SCOPED_TRACE(word);
    EXPECT_EQ(ColorToCode(word), code);
  }
  for (int32_t code = 0; code <= 4; ++code) EXPECT_EQ(ColorToCode(CodeToColor(code)), code);
}

struct TDecodeCase {
  const char* Name;
  TDynIntArray Mask;
  int32_t Width;
  int32_t Height;
  std::vector<TPixel> Pixels;        // row by row
  std::optional<std::string> Error;  // raised after the pixels were written
};

std::vector<TDecodeCase> DecodeCases() {
  const std::string outOfRange = "Scan line index out of range";
  return {
      {"a row of each of two codes", {3, 2, 31, 32}, 3, 2, {C1, C1, C1, C2, C2, C2}, {}},
      {"one run wrapping onto the next row", {2, 2, 41}, 2, 2, {C1, C1, C1, C1}, {}},
      {"no runs: all white", {2, 2}, 2, 2, {W, W, W, W}, {}},
      {"runs short of the bitmap leave white", {3, 2, 11, 22}, 3, 2, {C1, C2, C2, W, W, W}, {}},
      {"code 0 is written as zero, not white", {2, 1, 20}, 2, 1, {C0, C0}, {}},
      {"every water code", {4, 2, 11, 12, 13, 14, 10, 14, 13, 11}, 4, 2, {C1, C2, C3, C4, C0, C4, C3, C1}, {}},
      {"one run spanning three rows", {2, 4, 12, 51, 12}, 2, 4, {C2, C1, C1, C1, C1, C1, C2, W}, {}},
      {"codes 5 to 9 write zero", {5, 1, 15, 16, 17, 18, 19}, 5, 1, {C0, C0, C0, C0, C0}, {}},
      {"zero and negative runs write nothing", {3, 1, 11, 0, 1, -31, -5, -10, 21}, 3, 1, {C1, C1, C1}, {}},
      {"runs covering one pixel too many", {1, 1, 21}, 1, 1, {C1}, outOfRange},
      {"runs far beyond the bitmap", {2, 2, 31, kInt32Max - 7}, 2, 2, {C1, C1, C1, 0}, outOfRange},
      {"zero width", {0, 2, 11}, 0, 2, {}, outOfRange},
      {"zero height", {2, 0}, 2, 0, {}, outOfRange},
      {"negative width", {-3, 2}, 0, 2, {}, outOfRange},
      {"negative height", {3, -2, 11}, 3, 0, {}, outOfRange},
      {"zero width, a height beyond the limits", {0, 100000, 11}, 0, 0, {}, outOfRange},
      {"negative height, a width beyond the limits", {70000, -1}, 0, 0, {}, outOfRange},
  };
}

TEST(DecodeMask, FillsTheBitmapRunByRunInRowOrder) {
  for (const TDecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.Name);
    TBitmap bitmap(7, 5);
    bitmap.Fill(0x12345678);
    if (c.Error) {
      try {
        DecodeMask(c.Mask, bitmap);
        ADD_FAILURE() << "no error";
      } catch (const EQxError& error) {
        EXPECT_EQ(error.what(), *c.Error);
      }
    } else {
      EXPECT_NO_THROW(DecodeMask(c.Mask, bitmap));
    }
    ASSERT_EQ(bitmap.Width(), c.Width);
    ASSERT_EQ(bitmap.Height(), c.Height);
    ASSERT_EQ(bitmap.PixelCount(), c.Pixels.size());
    for (size_t i = 0; i < c.Pixels.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(bitmap.Data()[i], c.Pixels[i]);
    }
  }
}

TEST(DecodeMask, DataWithoutWidthAndHeightFailsAndLeavesTheBitmap) {
  for (const TDynIntArray& mask : {TDynIntArray{}, TDynIntArray{4}}) {
    SCOPED_TRACE(mask.size());
    TBitmap bitmap(2, 1);
    bitmap.Fill(0x00ABCDEF);
    const TBitmap before = bitmap;
    try {
      DecodeMask(mask, bitmap);
      ADD_FAILURE() << "no error";
    } catch (const EQxError& error) {
      EXPECT_NE(std::string(error.what()).find("width and a height"), std::string::npos) << error.what();
    }
    EXPECT_EQ(bitmap, before);
  }
}

TEST(DecodeMask, ASizeTooLargeForABitmapFails) {
  TBitmap bitmap;
  EXPECT_THROW(DecodeMask({kInt32Max, kInt32Max, 10}, bitmap), EQxError);
}

TEST(EncodeMask, EmitsMaximalRunsAcrossRows) {
  struct TCase {
    const char* Name;
    int32_t Width;
    int32_t Height;
    std::vector<TPixel> Pixels;
    TDynIntArray Expected;
  };
  const TCase cases[] = {
      {"a row of each of two codes", 3, 2, {C1, C1, C1, C2, C2, C2}, {3, 2, 31, 32}},
      {"one code throughout", 2, 2, {C1, C1, C1, C1}, {2, 2, 41}},
      {"white, zero and stray colours are all code 0",
       3,
       2,
       {W, C0, 0x00123456, C0, C4, 0xFF0000FF},
       {3, 2, 40, 14, 10}},
      {"every code alternating", 5, 1, {C4, C3, C2, C1, C0}, {5, 1, 14, 13, 12, 11, 10}},
      {"an empty bitmap", 0, 0, {}, {0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap bitmap(c.Width, c.Height);
    std::copy(c.Pixels.begin(), c.Pixels.end(), bitmap.Data());
    EXPECT_EQ(EncodeMask(bitmap), c.Expected);
  }
}

TEST(EncodeMask, DecodingTheEncodingGivesTheSameCodes) {
  std::mt19937 generator(20240611);
  std::uniform_int_distribution<int> codeOf(0, 5);  // 5: a colour that is no mask word
  std::uniform_int_distribution<int> stretchOf(1, 90);
  TBitmap original(37, 23);
  TPixel* pixels = original.Data();
  for (size_t i = 0; i < original.PixelCount();) {
    const int code = codeOf(generator);
    const TPixel word = code == 5 ? 0x00808080 : CodeToColor(code);
    for (int n = stretchOf(generator); n > 0 && i < original.PixelCount(); --n) pixels[i++] = word;
  }

  const TDynIntArray mask = EncodeMask(original);
  TBitmap decoded;
  DecodeMask(mask, decoded);

  ASSERT_EQ(decoded.Width(), original.Width());
  ASSERT_EQ(decoded.Height(), original.Height());
  for (size_t i = 0; i < original.PixelCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(decoded.Data()[i], CodeToColor(ColorToCode(pixels[i])));
  }
  for (size_t i = 3; i < mask.size(); ++i) EXPECT_NE(mask[i] % 10, mask[i - 1] % 10) << "runs are not maximal";
  EXPECT_EQ(EncodeMask(decoded), mask);
}

}  // namespace
}  // namespace qx
