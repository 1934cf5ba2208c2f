#include "render/uPainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace qx {

namespace {

// The box from (x0, y0) to (x1, y1), right and bottom excluded, clipped to
// a width x height target.
TFrameRect ClippedBox(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t width, int64_t height) {
  auto clamp = [](int64_t value, int64_t end) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, end)); };
  return {clamp(x0, width), clamp(y0, height), clamp(x1, width), clamp(y1, height)};
}

// The box holding both ends of a line, clipped to the target.
TFrameRect LineBox(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t width, int64_t height) {
  const int64_t right = std::max(x0, x1);
  const int64_t bottom = std::max(y0, y1);
  return ClippedBox(std::min(x0, x1), std::min(y0, y1), right >= width ? width : right + 1,
                    bottom >= height ? height : bottom + 1, width, height);
}

// ---- Unsigned 128-bit arithmetic for the line clipping -------------------
// Far-away lines have lengths near 2^64; the clipping solves for the first
// visible step exactly, which needs products of two such lengths.

struct TWide {
  uint64_t Hi = 0;
  uint64_t Lo = 0;
};

TWide Multiply(uint64_t a, uint64_t b) {
  const uint64_t mask = 0xFFFFFFFFu;
  const uint64_t ll = (a & mask) * (b & mask);
  const uint64_t lh = (a & mask) * (b >> 32);
  const uint64_t hl = (a >> 32) * (b & mask);
  const uint64_t hh = (a >> 32) * (b >> 32);
  const uint64_t mid = (ll >> 32) + (lh & mask) + (hl & mask);
  return {hh + (lh >> 32) + (hl >> 32) + (mid >> 32), (mid << 32) | (ll & mask)};
}

TWide Add(TWide a, uint64_t b) {
  const uint64_t lo = a.Lo + b;
  return {a.Hi + (lo < a.Lo ? 1u : 0u), lo};
}

TWide Subtract(TWide a, uint64_t b) { return {a.Hi - (a.Lo < b ? 1u : 0u), a.Lo - b}; }

struct TQuotient {
  uint64_t Quot = 0;
  uint64_t Rem = 0;
  bool Overflow = false;  // the quotient does not fit 64 bits
};

// n / d for d > 0, by long division when n needs more than 64 bits.
TQuotient Divide(TWide n, uint64_t d) {
  if (n.Hi >= d) return {UINT64_MAX, 0, true};
  if (n.Hi == 0) return {n.Lo / d, n.Lo % d, false};
  uint64_t rem = n.Hi;
  uint64_t quot = 0;
  for (int bit = 63; bit >= 0; --bit) {
    const bool carry = (rem >> 63) != 0;
    rem = (rem << 1) | ((n.Lo >> bit) & 1u);
    quot <<= 1;
    if (carry || rem >= d) {
      rem -= d;
      quot |= 1u;
    }
  }
  return {quot, rem, false};
}

// ---- Lines ----------------------------------------------------------------

// One axis of a line: its start, its direction and its length in pixels.
struct TAxis {
  int64_t Start;
  bool Forward;
  uint64_t Length;
};

TAxis MakeAxis(int64_t from, int64_t to) {
  if (to >= from) return {from, true, static_cast<uint64_t>(to) - static_cast<uint64_t>(from)};
  return {from, false, static_cast<uint64_t>(from) - static_cast<uint64_t>(to)};
}

// Half-open range of offsets j >= 0.
struct TRange {
  uint64_t Begin = 0;
  uint64_t End = 0;
};

// The offsets j for which Start +- j lies in 0..limit-1.
TRange VisibleOffsets(const TAxis& axis, int64_t limit) {
  const uint64_t start = static_cast<uint64_t>(axis.Start);
  if (axis.Forward) {
    if (axis.Start >= limit) return {};
    return {axis.Start < 0 ? 0 - start : 0, static_cast<uint64_t>(limit) - start};
  }
  if (axis.Start < 0) return {};
  return {axis.Start >= limit ? start - static_cast<uint64_t>(limit) + 1 : 0, start + 1};
}

int64_t Offset(const TAxis& axis, uint64_t j) {
  const uint64_t start = static_cast<uint64_t>(axis.Start);
  return static_cast<int64_t>(axis.Forward ? start + j : start - j);
}

// The minor offset of step i is floor((i * minor + half) / major), half
// being major / 2 rounded down: i * minor / major rounded, halves upwards.
class TLineSteps {
 public:
  TLineSteps(uint64_t major, uint64_t minor) : Major_(major), Minor_(minor), Half_(major / 2) {}

  // The first step whose minor offset is at least k; UINT64_MAX when none.
  uint64_t FirstReaching(uint64_t k) const {
    if (k == 0) return 0;
    if (Minor_ == 0) return UINT64_MAX;
    const TQuotient q = Divide(Subtract(Multiply(k, Major_), Half_), Minor_);
    if (q.Overflow) return UINT64_MAX;
    return q.Rem != 0 && q.Quot != UINT64_MAX ? q.Quot + 1 : q.Quot;
  }

  // Sets every pixel of steps [range.Begin, range.End).
  template <typename TPlot>
  void Walk(TRange range, TPlot plot) const {
    // From step 0 the quotient is Half / Major: 0, with Half left over.
    const TQuotient q =
        range.Begin == 0 ? TQuotient{0, Half_, false} : Divide(Add(Multiply(range.Begin, Minor_), Half_), Major_);
    uint64_t k = q.Quot;
    uint64_t rem = q.Rem;
    for (uint64_t i = range.Begin; i < range.End; ++i) {
      plot(i, k);
      if (rem >= Major_ - Minor_) {
        rem -= Major_ - Minor_;
        ++k;
      } else {
        rem += Minor_;
      }
    }
  }

 private:
  uint64_t Major_;
  uint64_t Minor_;
  uint64_t Half_;
};

// ---- Ellipses -------------------------------------------------------------

// Columns Left..Right of one ellipse row, kept within -2..width+1: enough to
// compare a visible pixel with its neighbours' rows.
struct TSpan {
  int64_t Left = 1;
  int64_t Right = 0;
  bool Empty() const { return Left > Right; }
};

// Pixel centres relative to the box, in quarter pixels: a column u of a box
// w wide lies at X = 4u + 2 - 2w from the centre, and the half-axis is
// R = 2w - 1 (half the box less a quarter). A pixel is inside when
// X^2 S^2 + Y^2 R^2 <= R^2 S^2; with X, Y even and R, S odd there are no ties.
class TEllipseRows {
 public:
  TEllipseRows(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t width)
      : X0_(x0), Y0_(y0), Y1_(y1), ClipRight_(int64_t{width} + 1) {
    const uint64_t w = static_cast<uint64_t>(x1) - static_cast<uint64_t>(x0);
    const uint64_t h = static_cast<uint64_t>(y1) - static_cast<uint64_t>(y0);
    Exact_ = w <= static_cast<uint64_t>(TBitmap::kMaxSide) && h <= static_cast<uint64_t>(TBitmap::kMaxSide);
    W_ = static_cast<int64_t>(std::min<uint64_t>(w, INT64_MAX));
    H_ = static_cast<int64_t>(std::min<uint64_t>(h, INT64_MAX));
    WideW_ = static_cast<double>(x1) - static_cast<double>(x0);
    WideH_ = static_cast<double>(y1) - static_cast<double>(y0);
  }

  TSpan Row(int64_t y) const {
    if (y < Y0_ || y >= Y1_) return {};
    return Exact_ ? ExactRow(y - Y0_) : WideRow(static_cast<double>(y) - static_cast<double>(Y0_));
  }

 private:
  TSpan ExactRow(int64_t v) const {
    const int64_t r = 2 * W_ - 1;
    const int64_t s = 2 * H_ - 1;
    const int64_t y = 4 * v + 2 - 2 * H_;
    const int64_t limit = r * r * (s * s - y * y);
    const auto inside = [&](int64_t u) {
      const int64_t x = 4 * u + 2 - 2 * W_;
      return x * x * s * s <= limit;
    };
    const int64_t middle = (W_ - 1) / 2;
    const double halfX = std::sqrt(static_cast<double>(limit)) / static_cast<double>(s);
    int64_t u = std::clamp<int64_t>(static_cast<int64_t>(std::ceil((2.0 * W_ - 2.0 - halfX) / 4.0)), 0, middle);
    while (u > 0 && inside(u - 1)) --u;
    while (u <= middle && !inside(u)) ++u;
    if (u > middle) return {};
    return Clip(X0_ + u, X0_ + (W_ - 1 - u));
  }

  TSpan WideRow(double v) const {
    const double r = 2.0 * WideW_ - 1.0;
    const double s = 2.0 * WideH_ - 1.0;
    const double y = 4.0 * v + 2.0 - 2.0 * WideH_;
    const double q = s * s - y * y;
    if (!(q > 0)) return {};
    const double halfX = r * std::sqrt(q) / s;
    const double u = std::max(0.0, std::ceil((2.0 * WideW_ - 2.0 - halfX) / 4.0));
    if (u > WideW_ - 1.0 - u) return {};
    const double left = static_cast<double>(X0_) + u;
    const double right = static_cast<double>(X0_) + (WideW_ - 1.0 - u);
    return {ClipWide(left), ClipWide(right)};
  }

  TSpan Clip(int64_t left, int64_t right) const {
    return {std::clamp<int64_t>(left, -2, ClipRight_), std::clamp<int64_t>(right, -2, ClipRight_)};
  }

  int64_t ClipWide(double x) const {
    return static_cast<int64_t>(std::clamp(x, -2.0, static_cast<double>(ClipRight_)));
  }

  int64_t X0_, Y0_, Y1_;
  int64_t ClipRight_;
  bool Exact_ = false;
  int64_t W_ = 0, H_ = 0;
  double WideW_ = 0, WideH_ = 0;
};

// The general rule, row by row; the box is not empty and reaches into the
// target.
void FillEllipseByRows(TBitmap& target, TPixelUndo* undo, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                       TPixel outline, TPixel fill) {
  const int64_t width = target.Width();
  const int64_t height = target.Height();
  const TEllipseRows rows(x0, y0, x1, y1, target.Width());
  const int64_t top = std::max<int64_t>(y0, 0);
  const int64_t bottom = std::min(y1, height);
  TSpan above = rows.Row(top - 1);
  TSpan current = rows.Row(top);
  for (int64_t y = top; y < bottom; ++y) {
    const TSpan below = rows.Row(y + 1);
    if (!current.Empty()) {
      // Filled are the pixels whose four neighbours all belong to the ellipse.
      const bool inner = !above.Empty() && !below.Empty();
      const int64_t fillLeft = inner ? std::max({current.Left + 1, above.Left, below.Left}) : INT64_MAX;
      const int64_t fillRight = std::min({current.Right - 1, above.Right, below.Right});
      TPixel* row = target.Row(static_cast<int32_t>(y));
      const int64_t last = std::min(current.Right, width - 1);
      for (int64_t x = std::max<int64_t>(current.Left, 0); x <= last; ++x) {
        if (undo) undo->Save(row + x);
        row[x] = (x >= fillLeft && x <= fillRight) ? fill : outline;
      }
    }
    above = current;
    current = below;
  }
}

// The pixels of the small ellipses snow is made of, worked out once by the
// general rule on a bitmap of the box's own size: a box that lies wholly
// inside the target gives the same pixels wherever it is.
struct TStampPixel {
  uint8_t X;
  uint8_t Y;
  bool Fill;
};
constexpr int64_t kStampSide = 6;
using TStamp = std::vector<TStampPixel>;

const TStamp& StampOf(int64_t width, int64_t height) {
  static const std::array<TStamp, kStampSide * kStampSide> stamps = [] {
    std::array<TStamp, kStampSide * kStampSide> made;
    for (int32_t h = 1; h <= kStampSide; ++h) {
      for (int32_t w = 1; w <= kStampSide; ++w) {
        TBitmap box(w, h, 0);
        FillEllipseByRows(box, nullptr, 0, 0, w, h, 1, 2);
        TStamp& stamp = made[static_cast<size_t>((h - 1) * kStampSide + (w - 1))];
        for (int32_t y = 0; y < h; ++y) {
          for (int32_t x = 0; x < w; ++x) {
            const TPixel p = box.Pixel(x, y);
            if (p != 0) stamp.push_back({static_cast<uint8_t>(x), static_cast<uint8_t>(y), p == 2});
          }
        }
      }
    }
    return made;
  }();
  return stamps[static_cast<size_t>((height - 1) * kStampSide + (width - 1))];
}

}  // namespace

void TPainter::FillEllipse(int64_t x0, int64_t y0, int64_t x1, int64_t y1, TPixel outline, TPixel fill) {
  const int64_t width = Target_.Width();
  const int64_t height = Target_.Height();
  if (x1 <= x0 || y1 <= y0) return;
  if (x1 <= 0 || x0 >= width || y1 <= 0 || y0 >= height) return;
  if (Undo_) Undo_->AddShape(ClippedBox(x0, y0, x1, y1, width, height));
  // A box wholly inside the target (checked first: then the sides cannot overflow).
  const bool inside = x0 >= 0 && y0 >= 0 && x1 <= width && y1 <= height;
  if (inside && x1 - x0 <= kStampSide && y1 - y0 <= kStampSide) {
    const TStamp& stamp = StampOf(x1 - x0, y1 - y0);
    TPixel* const corner = Target_.Row(static_cast<int32_t>(y0)) + x0;
    const ptrdiff_t pitch = Target_.Pitch();
    const bool keep = Undo_ != nullptr && Undo_->Reserve(stamp.size());
    for (const TStampPixel& p : stamp) {
      TPixel* pixel = corner + p.Y * pitch + p.X;
      if (keep) Undo_->Keep(pixel);
      *pixel = p.Fill ? fill : outline;
    }
    return;
  }
  FillEllipseByRows(Target_, Undo_, x0, y0, x1, y1, outline, fill);
}

void TPainter::Line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, TPixel color) {
  const int64_t width = Target_.Width();
  const int64_t height = Target_.Height();
  const TAxis ax = MakeAxis(x0, x1);
  const TAxis ay = MakeAxis(y0, y1);
  const bool xMajor = ax.Length >= ay.Length;
  const TAxis& major = xMajor ? ax : ay;
  const TAxis& minor = xMajor ? ay : ax;
  if (major.Length == 0 || width == 0 || height == 0) return;

  if (x0 >= 0 && x0 < width && y0 >= 0 && y0 < height && x1 >= 0 && x1 < width && y1 >= 0 && y1 < height) {
    LineInside(x0, y0, x1, y1, color);
    return;
  }
  const TLineSteps steps(major.Length, minor.Length);
  const TRange majorVisible = VisibleOffsets(major, xMajor ? width : height);
  const TRange minorVisible = VisibleOffsets(minor, xMajor ? height : width);
  if (minorVisible.Begin >= minorVisible.End) return;
  TRange visible;
  visible.Begin = std::max(majorVisible.Begin, steps.FirstReaching(minorVisible.Begin));
  visible.End = std::min({majorVisible.End, major.Length, steps.FirstReaching(minorVisible.End)});
  if (visible.Begin >= visible.End) return;
  if (Undo_) Undo_->AddShape(LineBox(x0, y0, x1, y1, width, height));

  steps.Walk(visible, [&](uint64_t i, uint64_t k) {
    const int64_t along = Offset(major, i);
    const int64_t across = Offset(minor, k);
    const int64_t x = xMajor ? along : across;
    const int64_t y = xMajor ? across : along;
    TPixel* pixel = Target_.Row(static_cast<int32_t>(y)) + x;
    if (Undo_) Undo_->Save(pixel);
    *pixel = color;
  });
}

// Both ends inside, as a rain streak's mostly are: every step is visible,
// so the clipping is not needed, and the steps walk a pointer through the
// rows, in the same steps as TLineSteps::Walk.
void TPainter::LineInside(int64_t x0, int64_t y0, int64_t x1, int64_t y1, TPixel color) {
  const ptrdiff_t pitch = Target_.Pitch();
  const int64_t dx = x1 - x0;
  const int64_t dy = y1 - y0;
  const ptrdiff_t xStep = dx >= 0 ? 1 : -1;
  const ptrdiff_t yStep = dy >= 0 ? pitch : -pitch;
  const uint64_t xLength = static_cast<uint64_t>(dx >= 0 ? dx : -dx);
  const uint64_t yLength = static_cast<uint64_t>(dy >= 0 ? dy : -dy);
  const bool xMajor = xLength >= yLength;
  const uint64_t major = xMajor ? xLength : yLength;
  const uint64_t minor = xMajor ? yLength : xLength;
  const ptrdiff_t majorStep = xMajor ? xStep : yStep;
  const ptrdiff_t minorStep = xMajor ? yStep : xStep;
  if (Undo_) {
    Undo_->AddShape({static_cast<int32_t>(std::min(x0, x1)), static_cast<int32_t>(std::min(y0, y1)),
                     static_cast<int32_t>(std::max(x0, x1) + 1), static_cast<int32_t>(std::max(y0, y1) + 1)});
  }
  const bool keep = Undo_ != nullptr && Undo_->Reserve(major);
  TPixel* pixel = Target_.Row(static_cast<int32_t>(y0)) + x0;
  uint64_t rem = major / 2;
  for (uint64_t i = 0; i < major; ++i) {
    if (keep) Undo_->Keep(pixel);
    *pixel = color;
    pixel += majorStep;
    if (rem >= major - minor) {
      rem -= major - minor;
      pixel += minorStep;
    } else {
      rem += minor;
    }
  }
}

// One prefetch per row of the box: a flake's row is a few pixels, within
// one or two cache lines.
void TPainter::PrefetchBox(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const {
  const int64_t width = Target_.Width();
  const int64_t height = Target_.Height();
  if (x1 <= 0 || x0 >= width || y1 <= 0 || y0 >= height || x1 <= x0 || y1 <= y0) return;
  const int64_t left = std::max<int64_t>(x0, 0);
  const int64_t right = std::min(x1, width) - 1;
  for (int64_t y = std::max<int64_t>(y0, 0); y < std::min(y1, height); ++y) {
    const TPixel* row = Target_.Row(static_cast<int32_t>(y));
    __builtin_prefetch(row + left, 1);
    __builtin_prefetch(row + right, 1);
  }
}

// Along the line, one point per row it crosses (a cache line holds 16
// pixels of a row, so a flatter line needs one per 16 columns), clipped
// to the bitmap; the points need not be the drawn pixels. The points are
// stepped in 32.32 fixed point, without a division or a conversion from
// floating point per point (both slow in the 32-bit build). A line with an
// end beyond 2^31 pixels, or longer than a few screens, gets no hint.
void TPainter::PrefetchLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const {
  constexpr int64_t kFar = int64_t{1} << 31;
  const int64_t width = Target_.Width();
  const int64_t height = Target_.Height();
  if (width == 0 || height == 0) return;
  for (const int64_t v : {x0, y0, x1, y1}) {
    if (v <= -kFar || v >= kFar) return;
  }
  if (std::max(x0, x1) < 0 || std::min(x0, x1) >= width || std::max(y0, y1) < 0 || std::min(y0, y1) >= height) return;
  const int64_t dx = x1 - x0;
  const int64_t dy = y1 - y0;
  const int64_t steps = std::max({std::abs(dy), std::abs(dx) / 16, int64_t{1}});
  if (steps > 4 * (width + height)) return;
  const int64_t xStep = dx * (int64_t{1} << 32) / steps;
  const int64_t yStep = dy * (int64_t{1} << 32) / steps;
  if (x0 >= 0 && x0 < width && y0 >= 0 && y0 < height && x1 >= 0 && x1 < width && y1 >= 0 && y1 < height) {
    // Every point lies between the two ends, so inside: no test per point.
    const TPixel* start = Target_.Row(static_cast<int32_t>(y0)) + x0;
    const ptrdiff_t pitch = Target_.Pitch();
    int64_t x = 0;
    int64_t y = 0;
    for (int64_t i = 0; i <= steps; ++i, x += xStep, y += yStep) {
      __builtin_prefetch(start + (y >> 32) * pitch + (x >> 32), 1);
    }
    return;
  }
  int64_t x = x0 * (int64_t{1} << 32);
  int64_t y = y0 * (int64_t{1} << 32);
  for (int64_t i = 0; i <= steps; ++i, x += xStep, y += yStep) {
    const int64_t column = x >> 32;
    const int64_t row = y >> 32;
    if (column < 0 || column >= width || row < 0 || row >= height) continue;
    __builtin_prefetch(Target_.Row(static_cast<int32_t>(row)) + column, 1);
  }
}

}  // namespace qx
