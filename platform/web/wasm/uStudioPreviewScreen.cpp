#include "uStudioPreviewScreen.h"

#include <algorithm>

namespace qx {

namespace {

// Bands closer than this are drawn as one: a few larger puts cost the page
// less than many thin ones.
constexpr int32_t kLargestGapToClose = 8;

constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// A pixel word (blue in the low byte) as the RGBA bytes of a canvas.
inline uint32_t RgbaOf(TPixel p) { return 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu); }

}  // namespace

void TPreviewScreen::Reset(int32_t width, int32_t height) {
  Width_ = width;
  Height_ = height;
  Pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kOpaqueBlack);
  DrawnRows_.clear();
  Fresh_ = true;
}

void TPreviewScreen::Show(const TBitmap& frame, const std::vector<TRowBand>& changed) {
  DrawnRows_.clear();
  if (Fresh_) {
    ShowWhole(frame);
    Fresh_ = false;
    return;
  }
  MergeCloseBands(changed, kLargestGapToClose, Merged_);
  for (const TRowBand& band : Merged_) ConvertRows(frame, band.Top, band.Bottom);
}

void TPreviewScreen::ShowWhole(const TBitmap& frame) {
  DrawnRows_.clear();
  std::fill(Pixels_.begin(), Pixels_.end(), kOpaqueBlack);
  ConvertRows(frame, 0, frame.Height());
  DrawnRows_.assign({0, Height_});
  Fresh_ = true;
}

// Frame rows top .. bottom - 1 onto the screen, where TFrameSequence::Screen
// places them; the screen rows they land on are noted as drawn.
void TPreviewScreen::ConvertRows(const TBitmap& frame, int32_t top, int32_t bottom) {
  const int32_t left = (Width_ - frame.Width()) / 2;
  const int32_t down = (Height_ - frame.Height()) / 2;
  const int32_t x0 = std::max(left, 0);
  const int32_t x1 = std::min(left + frame.Width(), Width_);
  const int32_t y0 = std::max(top + down, 0);
  const int32_t y1 = std::min(bottom + down, Height_);
  if (x0 >= x1 || y0 >= y1) return;
  for (int32_t y = y0; y < y1; ++y) {
    const TPixel* from = frame.Row(y - down) + (x0 - left);
    uint32_t* to = Pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(Width_) + x0;
    for (int32_t x = 0; x < x1 - x0; ++x) to[x] = RgbaOf(from[x]);
  }
  if (!DrawnRows_.empty() && DrawnRows_.back() >= y0) {
    DrawnRows_.back() = std::max(DrawnRows_.back(), y1);
  } else {
    DrawnRows_.push_back(y0);
    DrawnRows_.push_back(y1);
  }
}

}  // namespace qx
