#pragma once
// The live preview's screen, kept from one frame to the next in the colour
// order a canvas takes (RGBA bytes), so that the page draws straight from
// this memory: each frame converts only the rows the generator changed and
// names the screen rows the page has to put on its canvas again.

#include <cstdint>
#include <vector>

#include "common/uRowBands.h"
#include "common/uSceneBitmap.h"

namespace qx {

class TPreviewScreen {
 public:
  // A black screen of that size; the next Show converts the whole frame.
  void Reset(int32_t width, int32_t height);

  // Places frame centred on the screen, as the saver does (at (0, 0) when
  // it fills it; cut when larger), converting every row after Reset or
  // ShowWhole, else only the changed ones.
  void Show(const TBitmap& frame, const std::vector<TRowBand>& changed);
  // The same with every row of frame (a still picture); the next Show
  // converts the whole frame again.
  void ShowWhole(const TBitmap& frame);

  const std::vector<uint32_t>& Pixels() const { return Pixels_; }
  // The screen rows Show changed, as pairs of first row and row past the last.
  const std::vector<int32_t>& DrawnRows() const { return DrawnRows_; }
  int32_t Width() const { return Width_; }
  int32_t Height() const { return Height_; }

 private:
  void ConvertRows(const TBitmap& frame, int32_t top, int32_t bottom);

  int32_t Width_ = 0;
  int32_t Height_ = 0;
  bool Fresh_ = true;
  std::vector<uint32_t> Pixels_;
  std::vector<int32_t> DrawnRows_;
  std::vector<TRowBand> Merged_;
};

}  // namespace qx
