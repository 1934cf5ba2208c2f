#include "render/uResizer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/uMath.h"
#include "render/uBilinear.h"
#include "scene/uSceneRecords.h"

namespace qx {

namespace {

struct TSize {
  int32_t Width;
  int32_t Height;
  bool operator==(const TSize&) const = default;
};

// The largest box of the picture's aspect ratio inside the target, one side
// equal to the target's. The comparison's product is taken in 64 bits so a
// huge target cannot overflow it; a side that rounds to 0 is kept at 1.
TSize ProportionalBox(TSize picture, TSize target) {
  const double ratio = static_cast<double>(picture.Width) / picture.Height;
  TSize box = target;
  if (picture.Width > int64_t{picture.Height} * target.Width / target.Height) {
    box.Height = std::max(RoundToInt32(target.Width / ratio), 1);
  } else {
    box.Width = std::max(RoundToInt32(target.Height * ratio), 1);
  }
  return box;
}

// Nearest-neighbour stretch: destination column x takes source column
// floor(x * W / width), row y takes row floor(y * H / height), so every pixel
// word is copied whole and a mask keeps its exact region words. A mask row
// is mostly long runs of one word: the destination columns that take
// source columns s0 to s1 - 1 are those from ceil(s0 * width / W) to
// ceil(s1 * width / W) - 1, filled at once. A source row is stretched once;
// the destination rows that take the same source row copy the first of
// them. An empty source gives a bitmap of 0 words (no water).
TBitmap StretchNearest(const TBitmap& source, TSize size) {
  TBitmap result;
  result.SetSizeForOverwrite(size.Width, size.Height);
  if (source.Empty()) {
    result.Fill(0);
    return result;
  }
  const int32_t sourceWidth = source.Width();
  // firstColumn[s]: the first destination column that takes source column s or a later one.
  std::vector<int32_t> firstColumn(static_cast<size_t>(sourceWidth) + 1);
  for (int32_t s = 0; s <= sourceWidth; ++s) {
    firstColumn[static_cast<size_t>(s)] =
        static_cast<int32_t>((int64_t{s} * size.Width + sourceWidth - 1) / sourceWidth);
  }
  int32_t stretchedRow = -1;
  for (int32_t y = 0; y < size.Height; ++y) {
    const auto sourceRow = static_cast<int32_t>(int64_t{y} * source.Height() / size.Height);
    TPixel* to = result.Row(y);
    if (sourceRow == stretchedRow) {
      std::copy(result.Row(y - 1), result.Row(y - 1) + size.Width, to);
      continue;
    }
    const TPixel* from = source.Row(sourceRow);
    int32_t s = 0;
    while (s < sourceWidth) {
      const TPixel word = from[s];
      const int32_t runStart = s;
      while (s < sourceWidth && from[s] == word) ++s;
      std::fill(to + firstColumn[static_cast<size_t>(runStart)], to + firstColumn[static_cast<size_t>(s)], word);
    }
    stretchedRow = sourceRow;
  }
  return result;
}

// Amplitude follows the horizontal factor, Jitter the vertical one.
void ScaleWaveParams(TProject& project, TSize from, TSize to) {
  const double horizontal = static_cast<double>(to.Width) / from.Width;
  const double vertical = static_cast<double>(to.Height) / from.Height;
  for (int region = 0; region < kWaveRegionCount; ++region) {
    TWaveParam& wave = project.GetWaveParam(region);
    wave.Amplitude = RoundToInt32(wave.Amplitude * horizontal);
    wave.Jitter = RoundToInt32(wave.Jitter * vertical);
  }
}

}  // namespace

// A box that the bitmap limits refuse leaves the project unchanged, like an
// empty picture or a target without area: the saver then shows the picture
// at its own size. Every new bitmap is made before anything is replaced.
void FitPicture(bool proportional, TProject& project, int32_t width, int32_t height) {
  FitPicture(proportional, project.Picture(), project.Mask(), project, width, height);
}

void FitPicture(bool proportional, const TBitmap& picture, const TBitmap& mask, TProject& project, int32_t width,
                int32_t height) {
  const auto keepAsItIs = [&] {
    if (&picture != &project.Picture()) project.Picture() = picture;
    if (&mask != &project.Mask()) project.Mask() = mask;
  };
  if (picture.Empty() || width <= 0 || height <= 0) return keepAsItIs();
  const TSize pictureSize{picture.Width(), picture.Height()};
  const TSize target{width, height};
  const TSize box = proportional ? ProportionalBox(pictureSize, target) : target;
  if (!TBitmap::SizeAllowed(box.Width, box.Height)) return keepAsItIs();

  const TSize maskSize{mask.Width(), mask.Height()};
  const bool resizePicture = box != pictureSize;
  const bool resizeMask = box != maskSize;
  TBitmap fittedPicture;
  if (resizePicture) {
    fittedPicture.SetSizeForOverwrite(box.Width, box.Height);
    ResizeBilinear(picture, fittedPicture);
  }
  TBitmap fittedMask;
  if (resizeMask) fittedMask = StretchNearest(mask, box);

  ScaleWaveParams(project, pictureSize, box);
  if (resizePicture) {
    project.Picture() = std::move(fittedPicture);
  } else if (&picture != &project.Picture()) {
    project.Picture() = picture;
  }
  if (resizeMask) {
    project.Mask() = std::move(fittedMask);
  } else if (&mask != &project.Mask()) {
    project.Mask() = mask;
  }
}

}  // namespace qx
