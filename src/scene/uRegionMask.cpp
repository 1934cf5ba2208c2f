#include "scene/uRegionMask.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "common/uErrors.h"

namespace qx {

namespace {

// A run value is kLengthFactor * length + code.
constexpr int32_t kLengthFactor = 10;

// The longest run whose value 10 * n + code still fits an int32 for the
// codes 0 to 4 that encoding emits.
constexpr int32_t kMaxRunLength = std::numeric_limits<int32_t>::max() / kLengthFactor;
static_assert(int64_t{kLengthFactor} * kMaxRunLength + MaskColors.size() <= std::numeric_limits<int32_t>::max());

// Land (word 0) is most of a typical mask; memset stores it fastest.
void FillWords(TPixel* first, int32_t count, TPixel word) {
  if (word == 0) {
    std::memset(first, 0, static_cast<size_t>(count) * sizeof(TPixel));
  } else {
    std::fill(first, first + count, word);
  }
}

// Fills the bitmap in pixel order, fetching a row only when the fill reaches it.
class TMaskFiller {
 public:
  explicit TMaskFiller(TBitmap& bitmap) : Bitmap_(bitmap), Row_(bitmap.ScanLine(0)) {}

  void Write(TPixel word, int32_t length) {
    const int32_t width = Bitmap_.Width();
    while (length > 0) {
      if (Column_ == width) {
        Row_ = Bitmap_.ScanLine(++RowIndex_);
        Column_ = 0;
      }
      const int32_t stretch = std::min(length, width - Column_);
      FillWords(Row_ + Column_, stretch, word);
      Column_ += stretch;
      length -= stretch;
    }
  }

  // Pixels no run reached are white.
  void FillRest() {
    FillWords(Row_ + Column_, Bitmap_.Width() - Column_, kWhite);
    for (int32_t y = RowIndex_ + 1; y < Bitmap_.Height(); ++y) FillWords(Bitmap_.Row(y), Bitmap_.Width(), kWhite);
  }

 private:
  TBitmap& Bitmap_;
  TPixel* Row_;
  int32_t RowIndex_ = 0;
  int32_t Column_ = 0;
};

void AppendRun(TDynIntArray& mask, int32_t code, int64_t length) {
  while (length > 0) {
    const int32_t part = static_cast<int32_t>(std::min<int64_t>(length, kMaxRunLength));
    mask.push_back(kLengthFactor * part + code);
    length -= part;
  }
}

}  // namespace

TRun SplitRun(int32_t value) { return {value % kLengthFactor, value / kLengthFactor}; }

TPixel CodeToColor(int32_t code) {
  if (code < 1 || code > static_cast<int32_t>(MaskColors.size())) return 0;
  return MaskColors[static_cast<size_t>(code - 1)];
}

int32_t ColorToCode(TPixel word) {
  if (word == MaskColors[0]) return 1;
  if (word == MaskColors[1]) return 2;
  if (word == MaskColors[2]) return 3;
  if (word == MaskColors[3]) return 4;
  return 0;
}

void DecodeMask(const TDynIntArray& mask, TBitmap& bitmap) {
  if (mask.size() < 2) {
    throw EQxError("Region mask data holds " + std::to_string(mask.size()) +
                   " integers; a width and a height are needed");
  }
  // A bitmap without a column or a row has no pixels, whatever its other
  // side; one beyond the bitmap limits is left 0 x 0 instead.
  if (mask[0] <= 0 || mask[1] <= 0) {
    if (TBitmap::SizeAllowed(mask[0], mask[1])) {
      bitmap.SetSize(mask[0], mask[1]);
    } else {
      bitmap.SetSize(0, 0);
    }
    throw EQxError("Scan line index out of range");
  }
  // Every pixel is written below, by a run or as the white rest, so the
  // bitmap is not filled white first. Runs only overflow once all pixels
  // are written.
  bitmap.SetSizeForOverwrite(mask[0], mask[1]);
  TMaskFiller filler(bitmap);
  for (size_t i = 2; i < mask.size(); ++i) {
    const TRun run = SplitRun(mask[i]);
    filler.Write(CodeToColor(run.Code), run.Length);
  }
  filler.FillRest();
}

TDynIntArray EncodeMask(const TBitmap& bitmap) {
  TDynIntArray mask = {bitmap.Width(), bitmap.Height()};
  const TPixel* pixels = bitmap.Data();
  const size_t count = bitmap.PixelCount();
  size_t start = 0;
  while (start < count) {
    const int32_t code = ColorToCode(pixels[start]);
    size_t end = start + 1;
    while (end < count && ColorToCode(pixels[end]) == code) ++end;
    AppendRun(mask, code, static_cast<int64_t>(end - start));
    start = end;
  }
  return mask;
}

}  // namespace qx
