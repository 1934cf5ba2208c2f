#include "uDemoScene.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "scene/uRegionMask.h"
#include "uDemoSounds.h"
#include "scene/uJpegEncoder.h"
#include "scene/uThumbnail.h"

// Everything here is integer arithmetic on a hash of our own, so the
// picture is the same bytes on every machine and with every C library.

namespace qx {

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int32_t kWaterLine = 440;  // first row of the lake
constexpr int kJpegQuality = 90;

// ---- Noise -----------------------------------------------------------------

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = seed ^ (x * 0x8DA6B343u) ^ (y * 0xD8163841u);
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

// Smoothstep of t in 0..255, result 0..255.
int32_t Smooth(int32_t t) { return (t * t * (768 - 2 * t)) >> 16; }

// Value noise, 0..65280: lattice values every cellW x cellH pixels,
// blended with the smoothstep weights. x and y are not negative.
int32_t Noise2(int32_t x, int32_t y, int32_t cellW, int32_t cellH, uint32_t seed) {
  const auto cx = static_cast<uint32_t>(x / cellW);
  const auto cy = static_cast<uint32_t>(y / cellH);
  const int32_t sx = Smooth((x % cellW) * 256 / cellW);
  const int32_t sy = Smooth((y % cellH) * 256 / cellH);
  const auto at = [seed](uint32_t i, uint32_t j) { return static_cast<int32_t>(Hash(i, j, seed) & 0xFF); };
  const int32_t a = at(cx, cy), b = at(cx + 1, cy), c = at(cx, cy + 1), d = at(cx + 1, cy + 1);
  const int32_t top = a * 256 + (b - a) * sx;
  const int32_t bottom = c * 256 + (d - c) * sx;
  return (top * 256 + (bottom - top) * sy) >> 8;
}

// Four octaves of value noise, 0..65280.
int32_t Fractal2(int32_t x, int32_t y, int32_t cellW, int32_t cellH, uint32_t seed) {
  int32_t sum = 0;
  int32_t weight = 8;
  for (int octave = 0; octave < 4; ++octave) {
    sum += Noise2(x, y, std::max(cellW >> octave, 1), std::max(cellH >> octave, 1), seed + octave) * weight;
    weight /= 2;
  }
  return sum / 15;
}

int32_t Fractal1(int32_t x, int32_t cell, uint32_t seed) { return Fractal2(x, 0, cell, 1 << 20, seed); }

// ---- Colours ---------------------------------------------------------------

struct TRgb {
  int32_t R, G, B;
};

// a + (b - a) * weight / 256, weight 0..256.
TRgb Mix(TRgb a, TRgb b, int32_t weight) {
  weight = std::clamp(weight, 0, 256);
  return {a.R + (b.R - a.R) * weight / 256, a.G + (b.G - a.G) * weight / 256, a.B + (b.B - a.B) * weight / 256};
}

TRgb Scale(TRgb c, int32_t factor) { return {c.R * factor / 256, c.G * factor / 256, c.B * factor / 256}; }

TPixel ToPixel(TRgb c) {
  const auto byte = [](int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
  return RGBPixel(byte(c.R), byte(c.G), byte(c.B));
}

TRgb FromPixel(TPixel p) {
  return {static_cast<int32_t>((p >> 16) & 0xFF), static_cast<int32_t>((p >> 8) & 0xFF),
          static_cast<int32_t>(p & 0xFF)};
}

// ---- Geometry shared by the picture and the mask ----------------------------

// Top row of the meadow in the foreground; it rises towards the left into
// a bank that holds the pond.
int32_t MeadowTopRow(int32_t x) {
  const int32_t rolling = 714 + 24 * Fractal1(x, 160, 71) / 65280;
  const int32_t bank = 606 + x * x * 116 / (300 * 300);
  return std::min(rolling, bank);
}

constexpr int32_t kPondX = 150, kPondY = 702, kPondRx = 96, kPondRy = 20;

// Inside the pond ellipse, scaled so that 0 is the centre and 65536 the rim.
int64_t PondDistance(int32_t x, int32_t y) {
  const int64_t dx = x - kPondX, dy = y - kPondY;
  return (dx * dx * 65536) / (kPondRx * kPondRx) + (dy * dy * 65536) / (kPondRy * kPondRy);
}

bool IsPond(int32_t x, int32_t y) { return PondDistance(x, y) <= 65536; }


// ---- Sky -------------------------------------------------------------------

constexpr TRgb kSkyTop{46, 92, 168}, kSkyMiddle{118, 166, 222}, kSkyHorizon{236, 214, 190};
constexpr int32_t kSunX = 742, kSunY = 236;

TRgb SkyGradient(int32_t y) {
  const int32_t t = y * 256 / kWaterLine;
  if (t < 160) return Mix(kSkyTop, kSkyMiddle, t * 256 / 160);
  return Mix(kSkyMiddle, kSkyHorizon, (t - 160) * 256 / 96);
}

TRgb AddSun(TRgb sky, int32_t x, int32_t y) {
  const int64_t dx = x - kSunX, dy = y - kSunY;
  const int64_t d2 = dx * dx + dy * dy;
  constexpr int64_t kGlow = 300 * 300;
  if (d2 < kGlow) {
    const auto g = static_cast<int32_t>((kGlow - d2) * 256 / kGlow);
    sky = Mix(sky, {255, 214, 160}, g * g / 512);
  }
  constexpr int64_t kDisc = 24 * 24, kEdge = 29 * 29;
  if (d2 < kEdge) {
    const auto edge = d2 <= kDisc ? 256 : static_cast<int32_t>((kEdge - d2) * 256 / (kEdge - kDisc));
    sky = Mix(sky, {255, 248, 228}, edge);
  }
  return sky;
}

// Soft, wide clouds in the upper sky, greyer where they are thin.
TRgb AddClouds(TRgb sky, int32_t x, int32_t y) {
  const int32_t fade = std::clamp((kWaterLine - 110 - y) * 256 / 180, 0, 256);
  if (fade == 0) return sky;
  const int32_t n = Fractal2(x, y, 300, 70, 17);
  const int32_t density = std::clamp((n - 33000) * 256 / 15000, 0, 256) * fade / 256;
  if (density == 0) return sky;
  const TRgb cloud = Mix({188, 194, 212}, {252, 250, 246}, std::clamp((n - 36000) * 256 / 14000, 0, 256));
  return Mix(sky, cloud, density * 7 / 8);
}

TRgb SkyColor(int32_t x, int32_t y) { return AddClouds(AddSun(SkyGradient(y), x, y), x, y); }

// ---- Hills -----------------------------------------------------------------

struct THillLayer {
  int32_t Top;       // highest ridge row
  int32_t Rise;      // ridge rows below Top
  int32_t Cell;      // ridge noise cell width
  uint32_t Seed;
  TRgb Color;
  int32_t Mist;      // 0..256: how far the layer fades into the mist at the water
  int32_t Texture;   // 0..256: strength of the small-scale texture
};

constexpr std::array<THillLayer, 3> kHills = {{
    {206, 150, 260, 101, {112, 128, 166}, 200, 40},
    {318, 86, 170, 202, {70, 102, 108}, 140, 90},
    {380, 48, 120, 303, {46, 82, 52}, 70, 160},
}};

constexpr TRgb kMist{196, 198, 204};

int32_t RidgeRow(const THillLayer& layer, int32_t x) {
  return layer.Top + layer.Rise * (65280 - Fractal1(x, layer.Cell, layer.Seed)) / 65280;
}

// The outlines of the landscape, per column, worked out once per painting.
struct TOutline {
  std::array<std::array<int32_t, kWidth>, kHills.size()> Ridges;
  std::array<int32_t, kWidth> Meadow;

  TOutline() {
    for (int32_t x = 0; x < kWidth; ++x) {
      for (size_t i = 0; i < kHills.size(); ++i) Ridges[i][static_cast<size_t>(x)] = RidgeRow(kHills[i], x);
      Meadow[static_cast<size_t>(x)] = MeadowTopRow(x);
    }
  }
  int32_t Ridge(size_t layer, int32_t x) const {
    return Ridges[layer][static_cast<size_t>(std::clamp(x, 0, kWidth - 1))];
  }
  int32_t MeadowTop(int32_t x) const { return Meadow[static_cast<size_t>(x)]; }
  bool IsLake(int32_t x, int32_t y) const { return y >= kWaterLine && y < MeadowTop(x); }
};

// Slopes that face the sun (to the right) are lighter, the others darker,
// fading out a little below the ridge.
int32_t SunlitFactor(const TOutline& outline, size_t layer, int32_t x, int32_t y) {
  const int32_t ridge = outline.Ridge(layer, x);
  const int32_t slope = outline.Ridge(layer, x + 20) - outline.Ridge(layer, x - 20);
  const int32_t light = std::clamp(slope * 2, -32, 32);
  return 256 + light * std::max(0, 90 - (y - ridge)) / 90;
}

TRgb HillColor(const TOutline& outline, size_t index, int32_t x, int32_t y) {
  const THillLayer& layer = kHills[index];
  const int32_t ridge = outline.Ridge(index, x);
  const int32_t texture = Noise2(x, y, 9, 6, layer.Seed + 9) / 256 - 128;  // -128..127
  TRgb color = Scale(layer.Color, SunlitFactor(outline, index, x, y) + texture * layer.Texture / 1400);
  // A lighter rim along the ridge on the side of the sun.
  if (y - ridge < 2 && x > 400) color = Mix(color, {230, 200, 160}, 50);
  const int32_t mist = std::clamp((y - (kWaterLine - 60)) * 256 / 60, 0, 256) * layer.Mist / 256;
  return Mix(color, kMist, mist);
}

// Conifers standing on the nearest ridge, in loose groups.
void PaintTrees(TBitmap& picture, const TOutline& outline) {
  for (int32_t i = 0; i < kWidth / 9; ++i) {
    const uint32_t h = Hash(static_cast<uint32_t>(i), 5, 404);
    const int32_t x = i * 9 + static_cast<int32_t>(h % 7);
    if (Fractal1(x, 90, 505) < 30000) continue;
    const int32_t height = 16 + static_cast<int32_t>((h >> 8) % 24);
    const int32_t halfBase = height / 4 + 2;
    const int32_t base = std::min(outline.Ridge(2, x) + 7, kWaterLine - 4);
    const int32_t top = base - height;
    for (int32_t y = std::max(top, 0); y <= base; ++y) {
      const int32_t half = (y - top) * halfBase / height;
      for (int32_t px = std::max(x - half, 0); px <= std::min(x + half, kWidth - 1); ++px) {
        const TRgb shade = px > x ? TRgb{40, 74, 46} : TRgb{26, 54, 36};
        picture.Row(y)[px] = ToPixel(Mix(shade, kMist, std::clamp((y - (kWaterLine - 30)) * 256 / 80, 0, 256)));
      }
    }
  }
}

// ---- Picture ---------------------------------------------------------------

void PaintLandscape(TBitmap& picture, const TOutline& outline) {
  for (int32_t x = 0; x < kWidth; ++x) {
    for (int32_t y = 0; y < kWaterLine; ++y) {
      // The nearest layer that reaches this row hides the ones behind it.
      size_t layer = kHills.size();
      while (layer > 0 && y < outline.Ridge(layer - 1, x)) --layer;
      picture.Row(y)[x] = ToPixel(layer == 0 ? SkyColor(x, y) : HillColor(outline, layer - 1, x, y));
    }
  }
  PaintTrees(picture, outline);
  // The far shore: a thin dark line where the hills meet the water.
  for (int32_t y = kWaterLine - 3; y < kWaterLine; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) picture.Row(y)[x] = ToPixel({64, 70, 58});
  }
}

// The lake mirrors the rows above the water line, darker and bluer towards
// the viewer, with faint streaks of wind on the surface.
void PaintLake(TBitmap& picture, const TOutline& outline) {
  constexpr TRgb kDeepWater{22, 50, 72};
  for (int32_t y = kWaterLine; y < kHeight; ++y) {
    const int32_t mirrored = std::max(2 * kWaterLine - 1 - y, 0);
    const int32_t depth = (y - kWaterLine) * 256 / (kHeight - kWaterLine);
    const int32_t keep = 206 - depth * 60 / 256;
    for (int32_t x = 0; x < kWidth; ++x) {
      if (!outline.IsLake(x, y)) continue;
      TRgb color = Mix(kDeepWater, FromPixel(picture.Row(mirrored)[x]), keep);
      // Fine ripple texture, so that the waves show on the smooth parts too.
      const int32_t ripple = Noise2(x, y, 40, 2, 808) / 256 - 128;
      color = Scale(color, 256 + ripple * (16 + depth / 8) / 128);
      const int32_t streak = Noise2(x, y, 220, 3, 606);
      if (streak > 50000) color = Mix(color, {230, 236, 240}, (streak - 50000) / 400);
      picture.Row(y)[x] = ToPixel(color);
    }
  }
}

// The meadow in the foreground with a sandy edge, and the pond in it.
void PaintMeadow(TBitmap& picture, const TOutline& outline) {
  for (int32_t x = 0; x < kWidth; ++x) {
    const int32_t top = outline.MeadowTop(x);
    for (int32_t y = top; y < kHeight; ++y) {
      const int32_t below = y - top;
      const int32_t texture = Noise2(x, y, 5, 3, 707) / 256;
      TRgb grass = Mix({84, 118, 54}, {38, 70, 32}, (y - 600) * 256 / (kHeight - 600));
      grass = Scale(grass, 226 + texture / 5);
      if (below < 3) grass = Mix({150, 136, 100}, grass, below * 80);
      const int64_t pond = PondDistance(x, y);
      if (pond <= 65536) {
        const int32_t t = (y - (kPondY - kPondRy)) * 256 / (2 * kPondRy);
        const int32_t ripple = Noise2(x, y, 24, 2, 909) / 256 - 128;
        grass = Scale(Mix({96, 136, 190}, {40, 72, 120}, t), 256 + ripple * 20 / 128);
      } else if (pond <= 65536 * 5 / 4) {
        grass = Mix({70, 62, 44}, grass, static_cast<int32_t>((pond - 65536) * 256 / (65536 / 4)));
      }
      picture.Row(y)[x] = ToPixel(grass);
    }
  }
}

}  // namespace

TBitmap PaintDemoPicture() {
  const TOutline outline;
  TBitmap picture(kWidth, kHeight);
  PaintLandscape(picture, outline);
  PaintLake(picture, outline);
  PaintMeadow(picture, outline);
  return picture;
}

TBitmap PaintDemoMask() {
  const TOutline outline;
  TBitmap mask(kWidth, kHeight);
  mask.Fill(0);
  for (int32_t y = kWaterLine; y < kHeight; ++y) {
    TPixel* row = mask.Row(y);
    for (int32_t x = 0; x < kWidth; ++x) {
      if (outline.IsLake(x, y)) row[x] = MaskColors[0];
      else if (IsPond(x, y)) row[x] = MaskColors[1];
    }
  }
  return mask;
}

TProjectFileContents MakeDemoProject(TDemoWeather weather) {
  TProjectFileContents contents;
  contents.Title = "Quellmoor Lake";
  // The configuration dialog shows the description in a box of four short
  // lines that neither wraps nor scrolls.
  contents.Description = "An evening lake below wooded hills\r\nand a pond in the meadow.\r\n";
  switch (weather) {
    case TDemoWeather::None:
      contents.Description += "Water laps, birds call, a bell rings.";
      break;
    case TDemoWeather::Snow:
      contents.Title += " in Snow";
      contents.Description += "Snow falls as the wind blows.";
      contents.Weather = {.Kind = 1, .Count = 300, .SpeedIndex = 10};
      break;
    case TDemoWeather::Rain:
      contents.Title += " in Rain";
      contents.Description += "Rain falls; thunder rolls far off.";
      contents.Weather = {.Kind = 2, .Count = 300, .SpeedIndex = 10, .Angle = 80, .DropLength = 10};
      break;
  }
  contents.Description += "\r\nPainted and sounded by qxscene demo.";
  const TBitmap picture = PaintDemoPicture();
  contents.ThumbnailJpeg = EncodeJpeg(MakeThumbnail(picture), kJpegQuality);
  contents.WaveParams.assign(kWaveRegionCount, TypicalWaveParam());
  contents.MaskData = EncodeMask(PaintDemoMask());
  contents.PictureJpeg = EncodeJpeg(picture, kJpegQuality);
  std::array<TSoundSlot, kSoundSlotCount>& slots = *contents.Sounds;
  size_t slot = 0;
  for (const TDemoSound& sound : DemoSounds(weather)) {
    slots[slot].SetFileName(sound.FileName);
    slots[slot].PlayMode = sound.PlayMode;
    slots[slot].IntervalMin = sound.IntervalMin;
    slots[slot].IntervalMax = sound.IntervalMax;
    ++slot;
  }
  return contents;
}

}  // namespace qx
