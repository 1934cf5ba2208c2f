#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/CaseName.h"
#include "common/TestSupport.h"
#include "common/uErrors.h"
#include "making/uWaterFinder.h"
#include "uImageIO.h"

namespace qx {
namespace {

// A lake under a sky: the sky lightens toward the horizon at row 40, a dark
// shore two rows high, water below that darkens toward the bottom, and a
// boat on it. The sky's colour at the horizon is the water's at the shore,
// as in a calm lake that mirrors the sky.
TBitmap LakeUnderSky() {
  TBitmap photo(200, 120);
  for (int32_t y = 0; y < 120; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      TPixel pixel;
      if (y < 40) {
        pixel = RGBPixel(static_cast<uint8_t>(60 + y * 2), static_cast<uint8_t>(90 + y * 2), 200);
      } else if (y < 42) {
        pixel = RGBPixel(30, 40, 20);
      } else {
        const int32_t depth = y - 42;
        pixel = RGBPixel(static_cast<uint8_t>(140 - depth), static_cast<uint8_t>(170 - depth), 200);
      }
      if (x >= 120 && x < 150 && y >= 70 && y < 80) pixel = RGBPixel(160, 60, 30);  // the boat
      photo.SetPixel(x, y, pixel);
    }
  }
  return photo;
}

bool IsWater(const TWaterMask& mask, int32_t x, int32_t y) {
  return mask.Pixels[static_cast<size_t>(y) * mask.Width + x] != 0;
}

TEST(WaterFinder, FindsTheWaterBelowTheShoreAndLeavesTheBoat) {
  const TWaterMask mask = FindWater(LakeUnderSky(), {{{20, 100}}, {}});
  ASSERT_EQ(mask.Width, 200);
  ASSERT_EQ(mask.Height, 120);
  for (int32_t y = 0; y < 120; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      const bool boat = x >= 120 && x < 150 && y >= 70 && y < 80;
      const bool water = y >= 42 && !boat;
      ASSERT_EQ(IsWater(mask, x, y), water) << "at " << x << "," << y;
    }
  }
}

// A band of sea between sky and sand, crossed by blades of grass three
// pixels wide that reach from the bottom into the sky, as dune grass stands
// in front of the sea.
TBitmap SeaBehindGrass() {
  TBitmap photo(300, 120);
  for (int32_t y = 0; y < 120; ++y) {
    for (int32_t x = 0; x < 300; ++x) {
      TPixel pixel = y < 40 ? RGBPixel(150, 190, 230) : y < 80 ? RGBPixel(30, 60, 140) : RGBPixel(200, 180, 120);
      if (x % 50 >= 24 && x % 50 < 27 && y >= 20) pixel = RGBPixel(190, 170, 60);
      photo.SetPixel(x, y, pixel);
    }
  }
  return photo;
}

TEST(WaterFinder, OneTapFindsTheSeaBetweenBladesOfGrass) {
  const TWaterMask mask = FindWater(SeaBehindGrass(), {{{20, 60}}, {}});
  for (int32_t x = 0; x < 300; ++x) {
    ASSERT_TRUE(IsWater(mask, x, 60)) << "at " << x << ",60";
    ASSERT_FALSE(IsWater(mask, x, 30)) << "at " << x << ",30";
    ASSERT_FALSE(IsWater(mask, x, 90)) << "at " << x << ",90";
  }
}

TEST(WaterFinder, ANotWaterTapKeepsItsSideOut) {
  // A plain grey picture: without a "not water" tap all of it is water.
  const TBitmap photo(120, 80, RGBPixel(128, 128, 128));
  EXPECT_EQ(FindWater(photo, {{{10, 70}}, {}}).Count(), photo.PixelCount());
  const TWaterMask mask = FindWater(photo, {{{10, 70}}, {{110, 5}}});
  EXPECT_TRUE(IsWater(mask, 10, 70));
  EXPECT_FALSE(IsWater(mask, 110, 5));
}

TEST(WaterFinder, BadTapsAreNamed) {
  const TBitmap lake = LakeUnderSky();
  const TBitmap leaves = [] {
    // A checkerboard of green and brown cells: nothing in it is water-like.
    TBitmap photo(240, 160);
    for (int32_t y = 0; y < 160; ++y) {
      for (int32_t x = 0; x < 240; ++x) {
        photo.SetPixel(x, y, ((x / 2 + y / 2) % 2) ? RGBPixel(40, 160, 30) : RGBPixel(120, 70, 20));
      }
    }
    return photo;
  }();
  struct TCase {
    const TBitmap* Photo;
    TWaterTaps Taps;
    const char* Expected;
  };
  const TBitmap empty;
  const TCase cases[] = {
      {&lake, {{{200, 10}}, {}}, "The tap 200,10 lies outside the photo (200 x 120)"},
      {&lake, {{{5, -1}}, {}}, "The tap 5,-1 lies outside the photo (200 x 120)"},
      {&lake, {{{5, 100}}, {{0, 120}}}, "The tap 0,120 lies outside the photo (200 x 120)"},
      {&lake, {{}, {{5, 5}}}, "Tap at least once on the water"},
      {&leaves, {{{100, 80}, {30, 20}}, {}}, "Nothing like water was found at 100,80 30,20"},
      {&empty, {{{0, 0}}, {}}, "There is no photo to find water in"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    try {
      FindWater(*c.Photo, c.Taps);
      ADD_FAILURE() << "no error";
    } catch (const EQxError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.Expected, 0), 0u) << error.what();
    }
  }
}

// The photo set: each photo with the taps on it and the least share of its
// water to find and the most share of its land to take, in tenths of a
// percent. The goal is 95% of the water with at most 2% of the land from
// one tap; the floors below are what the finder reaches today, so that a
// change that makes it worse fails here.
struct TPhotoCase {
  const char* Name;
  std::vector<TTap> Water;
  std::vector<TTap> NotWater;
  int32_t LeastFoundPermille;
  int32_t MostTakenPermille;
};

const TPhotoCase kPhotoCases[] = {
    {"misty-lake", {{480, 520}}, {}, 978, 3},
    {"dusk-lake", {{300, 520}}, {}, 987, 3},
    {"boats-lake", {{300, 255}}, {}, 942, 15},
    {"deck-lake", {{300, 200}}, {}, 991, 20},
    {"night-sea", {{300, 820}}, {}, 997, 8},
    {"dune-sea", {{150, 230}}, {}, 957, 19},
    {"fog-pier", {{80, 420}}, {}, 434, 48},
    {"forest-stream", {{420, 520}}, {}, 450, 55},
    {"water-drop", {{300, 450}}, {}, 375, 3},
    // Hard photos with more taps: the shallows beside the boats and right of
    // the jetty, the sea between the grass blades, the fog with the sky
    // marked, the white water of the stream, a close-up whose water darkens
    // to black at the top (one tap on the light water and one on the dark
    // find it all).
    {"boats-lake", {{300, 255}, {40, 270}, {850, 266}}, {}, 981, 68},
    {"dune-sea", {{150, 230}, {500, 230}, {850, 230}, {330, 300}, {650, 250}}, {}, 970, 25},
    {"fog-pier", {{80, 420}}, {{480, 100}}, 387, 15},
    {"fog-pier", {{80, 420}, {880, 420}}, {{480, 100}, {100, 100}, {850, 100}}, 840, 51},
    {"forest-stream", {{420, 520}, {470, 400}}, {}, 618, 61},
    {"water-drop", {{300, 450}, {300, 40}, {800, 40}, {700, 580}}, {}, 972, 3},
    {"water-drop", {{300, 450}, {480, 100}}, {}, 969, 3},
    {"rough-sea", {{400, 400}}, {}, 960, 3},
    {"mountain-lake", {{480, 430}}, {}, 949, 14},
    {"iceberg-lake", {{480, 480}}, {}, 973, 20},
    {"cliff-mirror", {{480, 500}}, {}, 955, 20},
    {"rocky-bay", {{400, 250}}, {}, 922, 43},
    {"bridge-river", {{560, 520}}, {}, 124, 3},
    {"surf", {{480, 320}}, {}, 337, 3},
    {"lagoon-jetty", {{380, 480}}, {}, 560, 78},
};

std::string CaseNameOf(const TPhotoCase& c) {
  return std::string(c.Name) + "_" + std::to_string(c.Water.size() + c.NotWater.size()) + "_taps";
}
void PrintTo(const TPhotoCase& c, std::ostream* out) { *out << CaseNameOf(c); }

class WaterPhotoSet : public ::testing::TestWithParam<TPhotoCase> {};

TEST_P(WaterPhotoSet, FindsTheWaterOfTheHandMadeMask) {
  const TPhotoCase& c = GetParam();
  const std::filesystem::path folder = test::SourceDir() / "tests" / "making" / "water-photos";
  const TBitmap photo = ReadImageFile((folder / (std::string(c.Name) + ".jpg")).string());
  const TBitmap truth = ReadImageFile((folder / (std::string(c.Name) + ".mask.png")).string());
  ASSERT_EQ(truth.Width(), photo.Width());
  ASSERT_EQ(truth.Height(), photo.Height());

  const TWaterMask mask = FindWater(photo, {c.Water, c.NotWater});
  int64_t water = 0, found = 0, land = 0, taken = 0;
  for (int32_t y = 0; y < photo.Height(); ++y) {
    for (int32_t x = 0; x < photo.Width(); ++x) {
      const bool isWater = (truth.Pixel(x, y) & 0xFF) >= 128;
      const bool foundHere = IsWater(mask, x, y);
      (isWater ? water : land) += 1;
      (isWater ? found : taken) += foundHere ? 1 : 0;
    }
  }
  const int32_t foundPermille = static_cast<int32_t>(found * 1000 / water);
  const int32_t takenPermille = land ? static_cast<int32_t>(taken * 1000 / land) : 0;
  std::printf("%-14s %zu tap(s)  water found %5.1f%%  land taken %5.1f%%  %s\n", c.Name,
              c.Water.size() + c.NotWater.size(), foundPermille / 10.0, takenPermille / 10.0,
              foundPermille >= 950 && takenPermille <= 20 ? "meets the goal" : "short of the goal");
  EXPECT_GE(foundPermille, c.LeastFoundPermille);
  EXPECT_LE(takenPermille, c.MostTakenPermille);

  // The same photo and taps give the same bytes.
  EXPECT_TRUE(FindWater(photo, {c.Water, c.NotWater}) == mask);
}

// A tap on the gravel of a beach finds a wide stretch of it, as smooth in
// colour as water but far rougher than the rest of the photo: refused.
TEST(WaterFinder, ATapOnAPebbleBeachIsRefused) {
  const std::filesystem::path folder = test::SourceDir() / "tests" / "making" / "water-photos";
  const TBitmap photo = ReadImageFile((folder / "boats-lake.jpg").string());
  for (const TTap tap : {TTap{700, 500}, TTap{150, 580}}) {
    try {
      FindWater(photo, {{tap}, {}});
      ADD_FAILURE() << "no error for the tap " << tap.X << "," << tap.Y;
    } catch (const EQxError& error) {
      const std::string expected = "What was found at " + std::to_string(tap.X) + "," + std::to_string(tap.Y) +
                                   " is far rougher than the rest of the photo";
      EXPECT_EQ(std::string(error.what()).rfind(expected, 0), 0u) << error.what();
    }
  }
  // The lake of the same photo is smoother than its land.
  EXPECT_GT(FindWater(photo, {{{300, 255}}, {}}).Count(), 50000u);
}

INSTANTIATE_TEST_SUITE_P(Photos, WaterPhotoSet, ::testing::ValuesIn(kPhotoCases), test::CaseName);

}  // namespace
}  // namespace qx
