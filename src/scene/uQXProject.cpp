#include "scene/uQXProject.h"

#include "common/uErrors.h"

namespace qx {

TProject::TProject(IMessageBox& messageBox) : MessageBox_(messageBox) { CreateItems(); }

TProject::~TProject() { FreeItems(); }

void TProject::CreateItems() {
  Thumbnail_ = std::make_unique<TBitmap>();
  Picture_ = std::make_unique<TBitmap>();
  Mask_ = std::make_unique<TBitmap>();
  for (auto& wave : WaveParams_) wave = std::make_unique<TWaveParam>();
  WeatherParam_ = std::make_unique<TWeatherParam>();
}

void TProject::FreeItems() {
  WeatherParam_.reset();
  Thumbnail_.reset();
  Picture_.reset();
  Mask_.reset();
  for (auto& wave : WaveParams_) wave.reset();
}

TWaveParam& TProject::GetWaveParam(int index) {
  if (index < 0 || index >= kWaveRegionCount) throw ERangeError();
  return *WaveParams_[static_cast<size_t>(index)];
}

const TWaveParam& TProject::GetWaveParam(int index) const {
  if (index < 0 || index >= kWaveRegionCount) throw ERangeError();
  return *WaveParams_[static_cast<size_t>(index)];
}

int32_t TProject::SoundCount() const {
  for (int32_t slot = 0; slot < kSoundSlotCount; ++slot) {
    if (!Sounds_[static_cast<size_t>(slot)].Used()) return slot;
  }
  return kSoundSlotCount;
}

// LoadFromFile and Load: written with the project file reader.
bool TProject::LoadFromFile(const std::string&) { return false; }

}  // namespace qx
