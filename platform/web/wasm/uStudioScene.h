#pragma once
// The scene the studio edits: what a project file holds, kept as records,
// the picture's JPEG and its decoded pixels, and a region code per pixel,
// together with the WAV bytes of each used sound slot. Every change is
// checked first and raises EQxError with the reason, leaving the scene as
// it was.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/uSceneBitmap.h"
#include "scene/uByteWriter.h"
#include "scene/uSceneRecords.h"

namespace qx {

class TProject;

class TStudioScene {
 public:
  // A project file, a scene file or a program with a scene package
  // appended (the package's sounds go to the used slots in order), told
  // apart and read as the saver reads them, the project parsed once. name
  // is the file's name in messages.
  static std::unique_ptr<TStudioScene> FromFile(const TBytes& bytes, const std::string& name);
  // A photo: a baseline JPEG is kept byte for byte, any other JPEG is
  // encoded anew as baseline at the quality. No water, four typical wave
  // records, no weather, no sounds.
  static std::unique_ptr<TStudioScene> FromJpeg(const TBytes& jpeg, int quality);

  int32_t Width() const { return Picture_.Width(); }
  int32_t Height() const { return Picture_.Height(); }
  const TBitmap& Picture() const { return Picture_; }
  const TBytes& PictureJpeg() const { return PictureJpeg_; }
  // The mask as MaskColors words, 0 for land.
  const TBitmap& Mask() const { return Mask_; }

  // One region code 0..4 per pixel, row 0 on top.
  std::vector<uint8_t> MaskCodes() const;
  void SetMaskCodes(const std::vector<uint8_t>& codes);

  const TWaveParam& Wave(int index) const;
  void SetWave(int index, const TWaveParam& wave);
  const TWeatherParam& Weather() const { return Weather_; }
  void SetWeather(const TWeatherParam& weather);
  const TSoundSlot& Sound(int slot) const;
  bool HasWav(int slot) const;
  const TBytes& Wav(int slot) const;
  // An empty name clears the slot and moves the later slots up; a used
  // slot may not follow an empty one (the saver would never play it).
  // keepWav leaves the slot's WAV as it is; otherwise wav replaces it once
  // the engine's WAV reader has read it.
  void SetSound(int slot, const TSoundSlot& record, bool keepWav, const TBytes& wav);

  const std::string& Title() const { return Title_; }
  const std::string& Description() const { return Description_; }
  void SetTitle(const std::string& title);
  void SetDescription(const std::string& description);

  // The project file; its thumbnail is the picture's, made as qxscene build makes it.
  TBytes ProjectBytes() const;
  // The scene file: the package alone, the project, an empty entry, then
  // the WAVs of the slots before the first empty one, in slot order. A used
  // slot without its WAV raises.
  TBytes SceneFileBytes() const;
  // The engine with that package appended.
  TBytes ProgramBytes(const TBytes& engine) const;

  // A project to render, as loading ProjectBytes would give it.
  void FillProject(TProject& project) const;

 private:
  TStudioScene() = default;
  static int CheckedIndex(int index, int count, const char* what);
  // The slots before the first empty one: those the saver plays.
  size_t LeadingSlots() const;

  TBitmap Picture_;
  TBytes PictureJpeg_;
  TBitmap Mask_;  // MaskColors words, 0 for land
  std::array<TWaveParam, kWaveRegionCount> Waves_{};
  TWeatherParam Weather_{};
  std::array<TSoundSlot, kSoundSlotCount> Sounds_{};
  std::array<TBytes, kSoundSlotCount> Wavs_{};
  std::string Title_;
  std::string Description_;
};

// The JPEG quality of the thumbnail, as qxscene build's default.
constexpr int kStudioThumbnailQuality = 90;

}  // namespace qx
