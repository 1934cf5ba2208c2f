#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "making/uShoreClimb.h"

namespace qx {
namespace {

// Labels drawn as rows of text, '~' for water: the water of each column
// begins at the first '~'.
struct TDrawnLabels {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<ECellLabel> Labels;
};

TDrawnLabels Draw(const std::vector<std::string>& rows) {
  TDrawnLabels drawn{static_cast<int32_t>(rows.front().size()), static_cast<int32_t>(rows.size()), {}};
  for (const std::string& row : rows) {
    for (const char c : row) drawn.Labels.push_back(c == '~' ? ECellLabel::Water : ECellLabel::Land);
  }
  return drawn;
}

std::vector<std::string> Text(const TDrawnLabels& drawn) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < drawn.Height; ++y) {
    std::string row;
    for (int32_t x = 0; x < drawn.Width; ++x) {
      row += drawn.Labels[static_cast<size_t>(y) * drawn.Width + x] == ECellLabel::Water ? '~' : '.';
    }
    rows.push_back(row);
  }
  return rows;
}

// Water whose shore runs along row 12, 24 columns wide: `climb` rows above
// it in the columns from `first` to `last`, rising by `rise` rows a column.
std::vector<std::string> ShoreWithClimb(int32_t first, int32_t last, int32_t rise) {
  std::vector<std::string> rows(16, std::string(24, '.'));
  for (int32_t x = 0; x < 24; ++x) {
    int32_t top = 12;
    if (x >= first && x <= last) top = std::max(0, 12 - rise * (1 + std::min(x - first, last - x)));
    for (int32_t y = top; y < 16; ++y) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '~';
  }
  return rows;
}

TEST(ShoreClimb, AClimbThatRisesSteeplyFromTheShoreIsCutBackToIt) {
  TDrawnLabels drawn = Draw(ShoreWithClimb(8, 15, 6));
  CutClimbsAboveTheShore(drawn.Width, drawn.Height, {{2, 14}}, drawn.Labels);
  EXPECT_EQ(Text(drawn), Text(Draw(ShoreWithClimb(0, -1, 0))));
}

TEST(ShoreClimb, WhatStaysAboveTheShore) {
  struct TCase {
    const char* What;
    std::vector<std::string> Rows;
    std::vector<TCellPoint> Taps;
  };
  const TCase cases[] = {
      // A far shore that rises slowly, a row every column, toward the horizon.
      {"a slow rise", ShoreWithClimb(14, 23, 1), {{2, 14}}},
      // A steep climb with a tap on it: the person says it is water.
      {"a tapped climb", ShoreWithClimb(8, 15, 6), {{2, 14}, {11, 3}}},
  };
  for (const TCase& c : cases) {
    TDrawnLabels drawn = Draw(c.Rows);
    CutClimbsAboveTheShore(drawn.Width, drawn.Height, c.Taps, drawn.Labels);
    EXPECT_EQ(Text(drawn), c.Rows) << c.What;
  }
}

TEST(ShoreClimb, NoWaterIsLeftAsItIs) {
  TDrawnLabels drawn = Draw(std::vector<std::string>(4, std::string(6, '.')));
  CutClimbsAboveTheShore(drawn.Width, drawn.Height, {{1, 1}}, drawn.Labels);
  EXPECT_EQ(Text(drawn), std::vector<std::string>(4, std::string(6, '.')));
}

}  // namespace
}  // namespace qx
