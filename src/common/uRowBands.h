#pragma once
// Bands of rows of a frame: what changed from one frame to the next, so
// that only those rows need to reach the screen.

#include <cstdint>
#include <vector>

namespace qx {

// Rows Top .. Bottom - 1.
struct TRowBand {
  int32_t Top = 0;
  int32_t Bottom = 0;
  bool operator==(const TRowBand&) const = default;
};

// The runs of rows whose mark is set, top to bottom, into bands (cleared
// first; its memory is kept for the next call).
inline void BandsOfMarkedRows(const std::vector<uint8_t>& marks, std::vector<TRowBand>& bands) {
  bands.clear();
  const auto rows = static_cast<int32_t>(marks.size());
  for (int32_t y = 0; y < rows; ++y) {
    if (marks[static_cast<size_t>(y)] == 0) continue;
    const int32_t top = y;
    while (y < rows && marks[static_cast<size_t>(y)] != 0) ++y;
    bands.push_back({top, y});
  }
}

// The bands with every gap of at most maxGap rows closed, into merged
// (cleared first): a few larger updates cost less than many thin ones.
inline void MergeCloseBands(const std::vector<TRowBand>& bands, int32_t maxGap, std::vector<TRowBand>& merged) {
  merged.clear();
  for (const TRowBand& band : bands) {
    if (!merged.empty() && band.Top - merged.back().Bottom <= maxGap) {
      merged.back().Bottom = band.Bottom;
    } else {
      merged.push_back(band);
    }
  }
}

}  // namespace qx
