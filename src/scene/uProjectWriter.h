#pragma once
// Writes project files: the reverse of the engine's loader, for the scene
// tool and for test fixtures.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "scene/uSceneRecords.h"
#include "scene/uByteWriter.h"

namespace qx {

struct TProjectFileContents {
  std::string Title;
  std::string Description;
  TBytes ThumbnailJpeg;
  std::vector<TWaveParam> WaveParams;  // stored in this order, as many as given
  TDynIntArray MaskData;
  TBytes PictureJpeg;
  std::string SoundName;  // the single sound of older files
  TWeatherParam Weather;
  // Absent: an older file that ends after the weather record.
  std::optional<std::array<TSoundSlot, kSoundSlotCount>> Sounds = std::array<TSoundSlot, kSoundSlotCount>{};
};

TBytes SerializeProject(const TProjectFileContents& contents);

}  // namespace qx
