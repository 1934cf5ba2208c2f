// The --fps text.
// Implements: a 5 x 7 pixel font of the digits, ".", "%", " " and the
// letters of "FPS CPU", drawn twice its size on a black box.
// Leaves out: every other character.

#include "SdlOverlay.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace qx::sdl {

namespace {

constexpr int32_t kGlyphWidth = 5;
constexpr int32_t kGlyphHeight = 7;
constexpr int32_t kScale = 2;
constexpr int32_t kPadding = 4;
constexpr int32_t kAdvance = (kGlyphWidth + 1) * kScale;
constexpr uint32_t kInk = 0x00FFFFFF;
constexpr uint32_t kPaper = 0x00000000;

struct TGlyph {
  char Character;
  std::array<uint8_t, kGlyphHeight> Rows;  // bit 4 is the leftmost column
};

constexpr std::array<TGlyph, 18> kGlyphs{{
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
}};

const TGlyph& GlyphOf(char c) {
  for (const TGlyph& glyph : kGlyphs) {
    if (glyph.Character == c) return glyph;
  }
  return kGlyphs.back();
}

}  // namespace

TRect OverlayBox(std::string_view text, int32_t left, int32_t top) {
  return {left, top, static_cast<int32_t>(text.size()) * kAdvance + 2 * kPadding - kScale,
          kGlyphHeight * kScale + 2 * kPadding};
}

void DrawOverlayText(void* pixels, int32_t pitch, int32_t width, int32_t height, std::string_view text,
                     int32_t left, int32_t top) {
  const TRect box = OverlayBox(text, left, top);
  auto* base = static_cast<uint8_t*>(pixels);
  const int32_t x0 = std::max(box.Left, 0), x1 = std::min(box.Left + box.Width, width);
  const int32_t y0 = std::max(box.Top, 0), y1 = std::min(box.Top + box.Height, height);
  for (int32_t y = y0; y < y1; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(y) * pitch);
    const int32_t glyphRow = (y - box.Top - kPadding) / kScale;
    for (int32_t x = x0; x < x1; ++x) {
      uint32_t pixel = kPaper;
      const int32_t cx = x - box.Left - kPadding;
      const int32_t glyphIndex = cx / kAdvance;
      const int32_t glyphColumn = (cx % kAdvance) / kScale;
      if (cx >= 0 && y - box.Top >= kPadding && glyphRow < kGlyphHeight &&
          glyphIndex < static_cast<int32_t>(text.size()) && glyphColumn < kGlyphWidth) {
        const uint8_t bits = GlyphOf(text[static_cast<size_t>(glyphIndex)]).Rows[static_cast<size_t>(glyphRow)];
        if (bits & (0x10 >> glyphColumn)) pixel = kInk;
      }
      row[x] = pixel;
    }
  }
}

}  // namespace qx::sdl
