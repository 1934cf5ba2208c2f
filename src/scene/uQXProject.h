#pragma once
// The loaded scene: pictures, region mask, wave and weather records, texts,
// sound slots and the animation speed.

#include <array>
#include <cstdint>
#include <string>

#include "common/uMessageBox.h"
#include "common/uSceneBitmap.h"
#include "scene/uSceneRecords.h"

namespace qx {

class TFileLoader;

class TProject {
 public:
  // The message box shows load failures; it must outlive the project.
  explicit TProject(IMessageBox& messageBox) : MessageBox_(messageBox) {}
  TProject(const TProject&) = delete;
  TProject& operator=(const TProject&) = delete;

  // Loads a project file. On failure shows "File: <name>\r\n<message>" in
  // an error box and returns false; no error escapes.
  bool LoadFromFile(const std::string& fileName);
  // The same, read through the caller's loader, which keeps what it read
  // (the picture's JPEG bytes) for the caller: the file is parsed once.
  bool LoadFromFile(const std::string& fileName, TFileLoader& loader);

  // The wave record of region index 0..3; raises ERangeError otherwise.
  TWaveParam& GetWaveParam(int index);
  const TWaveParam& GetWaveParam(int index) const;

  void SetSpeed(int32_t speed) { Speed_ = speed; }
  int32_t Speed() const { return Speed_; }

  // The number of slots before the first unused one (0 to 8).
  int32_t SoundCount() const;

  TBitmap& Picture() { return Picture_; }
  const TBitmap& Picture() const { return Picture_; }
  TBitmap& Thumbnail() { return Thumbnail_; }
  const TBitmap& Thumbnail() const { return Thumbnail_; }
  TBitmap& Mask() { return Mask_; }
  const TBitmap& Mask() const { return Mask_; }
  TWeatherParam& WeatherParam() { return WeatherParam_; }
  const TWeatherParam& WeatherParam() const { return WeatherParam_; }
  std::array<TSoundSlot, kSoundSlotCount>& Sounds() { return Sounds_; }
  const std::array<TSoundSlot, kSoundSlotCount>& Sounds() const { return Sounds_; }
  const std::string& Title() const { return Title_; }
  const std::string& Description() const { return Description_; }

 private:
  void ResetItems();
  void Load(const std::string& fileName, TFileLoader& loader);

  IMessageBox& MessageBox_;
  // The project's own items; they keep their places for its whole life, so
  // the references the generator holds stay good across loads.
  TBitmap Picture_;
  TBitmap Thumbnail_;
  TBitmap Mask_;
  std::array<TWaveParam, kWaveRegionCount> WaveParams_{};
  TWeatherParam WeatherParam_{};
  std::string Title_;
  std::string Description_;
  int32_t Speed_ = 100;
  std::array<TSoundSlot, kSoundSlotCount> Sounds_{};
};

}  // namespace qx
