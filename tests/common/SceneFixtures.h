#pragma once
// Small scenes for the tests, built by one builder, and program files that
// carry them: the package with its sound entries behind some bytes that
// stand for the program itself.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/uSceneBitmap.h"
#include "scene/uProjectExtractor.h"
#include "scene/uRegionMask.h"
#include "scene/uByteWriter.h"
#include "uImageIO.h"
#include "scene/uPackageWriter.h"
#include "scene/uProjectWriter.h"

namespace qx::test {

// Four flat quadrants, so nearest-neighbour scaling keeps them apart.
inline TBitmap QuadrantPicture(int32_t width, int32_t height) {
  TBitmap picture(width, height);
  const TPixel colours[4] = {RGBPixel(200, 40, 40), RGBPixel(40, 200, 40), RGBPixel(40, 40, 200),
                             RGBPixel(220, 220, 40)};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      picture.SetPixel(x, y, colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)]);
    }
  }
  return picture;
}

// Land above, water region 0 below.
inline TBitmap LowerHalfWaterMask(int32_t width, int32_t height) {
  TBitmap mask(width, height, 0);
  for (int32_t y = height / 2; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) mask.SetPixel(x, y, CodeToColor(1));
  }
  return mask;
}

inline TSoundSlot SoundSlot(const std::string& originalName, int32_t mode, int32_t intervalMin = 0,
                            int32_t intervalMax = 0) {
  TSoundSlot slot;
  slot.SetFileName(originalName);
  slot.PlayMode = mode;
  slot.IntervalMin = intervalMin;
  slot.IntervalMax = intervalMax;
  return slot;
}

// Builds the small scenes of the tests. It starts as a width x height
// scene titled "Lake" of one dark blue, its lower half water region 1, the
// same gentle wave in all four regions, no weather and no sounds; each
// setter changes one thing.
class TSceneBuilder {
 public:
  TSceneBuilder(int32_t width, int32_t height)
      : Picture_(width, height, RGBPixel(0, 0, 200)), Mask_(LowerHalfWaterMask(width, height)) {
    Scene_.Title = "Lake";
    Scene_.Description = "Still water\r\nat dusk";
    Scene_.ThumbnailJpeg = EncodeJpeg(TBitmap(8, 6, RGBPixel(0, 128, 0)), 80);
    TWaveParam wave;
    wave.Amplitude = 3;
    wave.WaveCount = 4;
    wave.PhaseStep = 10;
    wave.Vertical = 1;
    wave.Period = 360;
    Scene_.WaveParams = {wave, wave, wave, wave};
  }
  TSceneBuilder& Title(std::string title) { Scene_.Title = std::move(title); return *this; }
  TSceneBuilder& Description(std::string text) { Scene_.Description = std::move(text); return *this; }
  TSceneBuilder& Picture(TBitmap picture) { Picture_ = std::move(picture); return *this; }
  TSceneBuilder& Colour(TPixel colour) { return Picture(TBitmap(Picture_.Width(), Picture_.Height(), colour)); }
  TSceneBuilder& Quadrants() { return Picture(QuadrantPicture(Picture_.Width(), Picture_.Height())); }
  TSceneBuilder& PictureQuality(int quality) { Quality_ = quality; return *this; }
  TSceneBuilder& Thumbnail(const TBitmap& thumbnail) { Scene_.ThumbnailJpeg = EncodeJpeg(thumbnail, 80); return *this; }
  TSceneBuilder& Wave(const TWaveParam& wave) { Scene_.WaveParams = {wave, wave, wave, wave}; return *this; }
  TSceneBuilder& Waves(std::vector<TWaveParam> waves) { Scene_.WaveParams = std::move(waves); return *this; }
  TSceneBuilder& Weather(const TWeatherParam& weather) { Scene_.Weather = weather; return *this; }
  TSceneBuilder& Sound(size_t slot, const TSoundSlot& sound) { (*Scene_.Sounds)[slot] = sound; return *this; }

  TProjectFileContents Build() const {
    TProjectFileContents scene = Scene_;
    scene.MaskData = EncodeMask(Mask_);
    scene.PictureJpeg = EncodeJpeg(Picture_, Quality_);
    return scene;
  }
  operator TProjectFileContents() const { return Build(); }

 private:
  TProjectFileContents Scene_;
  TBitmap Picture_;
  TBitmap Mask_;
  int Quality_ = 95;
};

// A width x height quadrant scene titled "Pond", with waves in its lower half.
inline TProjectFileContents QuadrantScene(int32_t width, int32_t height) {
  return TSceneBuilder(width, height).Title("Pond").Description("Four fields and a pond").Quadrants().Build();
}

// Bytes standing for the program in front of its package.
inline TBytes ProgramCode() {
  TBytes bytes(4096);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31);
  return bytes;
}

// Entry 1 of a package: carried but never used by the saver.
inline TBytes EntryPadding() { return TBytes{'u', 'n', 'u', 's', 'e', 'd'}; }

// The program followed by a package of these entries.
inline void WriteProgram(const std::string& path, const std::vector<TBytes>& entries) {
  TBytes program = ProgramCode();
  const TBytes package = SerializePackage(entries);
  program.insert(program.end(), package.begin(), package.end());
  WriteFileBytes(path, program);
}

// A 16-bit stereo PCM WAVE of frames frames at 22,050 Hz, every sample value.
inline TBytes WaveFileBytes(size_t frames, int16_t value) {
  const uint32_t dataSize = static_cast<uint32_t>(frames * 4);
  TByteWriter writer;
  writer.Text("RIFF").Int32(static_cast<int32_t>(36 + dataSize)).Text("WAVEfmt ").Int32(16);
  const uint8_t format[16] = {1, 0, 2, 0, 0x22, 0x56, 0, 0, 0x88, 0x58, 0x01, 0, 4, 0, 16, 0};
  writer.Bytes(format, sizeof format).Text("data").Int32(static_cast<int32_t>(dataSize));
  TBytes samples(dataSize);
  for (size_t i = 0; i < frames * 2; ++i) {
    samples[2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(value) & 0xFF);
    samples[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
  }
  writer.Bytes(samples);
  return writer.Result();
}

}  // namespace qx::test
