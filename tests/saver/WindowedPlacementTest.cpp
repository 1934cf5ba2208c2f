// The windowed saver's window: the picture's size when it fits in 80% of
// the screen, else scaled down to fit there with its aspect kept; centred.

#include <gtest/gtest.h>

#include "saver/uWindowedPlacement.h"

namespace qx {
namespace {

TEST(WindowedPlacement, FitsInFourFifthsOfTheScreenCentredWithTheAspectKept) {
  struct TCase {
    const char* Name;
    TSize Picture;
    TSize Screen;
    TRect Placement;
  };
  const TCase cases[] = {
      {"a picture that fits keeps its size", {1024, 768}, {1920, 1080}, {448, 156, 1024, 768}},
      {"exactly four fifths fits", {1536, 864}, {1920, 1080}, {192, 108, 1536, 864}},
      {"too high: the height decides", {2560, 1600}, {1920, 1080}, {269, 108, 1382, 864}},
      {"too wide: the width decides", {4000, 1000}, {1920, 1080}, {192, 348, 1536, 384}},
      {"the same aspect as the limit", {3840, 2160}, {1920, 1080}, {192, 108, 1536, 864}},
      {"a portrait screen", {1920, 1080}, {1080, 1920}, {108, 717, 864, 486}},
      {"a thin line keeps one pixel", {100000, 2}, {1920, 1080}, {192, 539, 1536, 1}},
      {"an empty picture gets one pixel", {0, 0}, {1920, 1080}, {959, 539, 1, 1}},
      {"a tiny screen", {640, 480}, {1, 1}, {0, 0, 1, 1}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(WindowedPlacement(c.Picture, c.Screen), c.Placement) << c.Name;
  }
}

}  // namespace
}  // namespace qx
