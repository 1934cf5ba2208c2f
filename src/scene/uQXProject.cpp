#include "scene/uQXProject.h"

#include <new>

#include "common/uErrors.h"
#include "scene/uProjectFileReader.h"

namespace qx {

void TProject::ResetItems() {
  Thumbnail_ = TBitmap();
  Picture_ = TBitmap();
  Mask_ = TBitmap();
  WaveParams_.fill(TWaveParam{});
  WeatherParam_ = TWeatherParam{};
}

TWaveParam& TProject::GetWaveParam(int index) {
  if (index < 0 || index >= kWaveRegionCount) throw ERangeError();
  return WaveParams_[static_cast<size_t>(index)];
}

const TWaveParam& TProject::GetWaveParam(int index) const {
  if (index < 0 || index >= kWaveRegionCount) throw ERangeError();
  return WaveParams_[static_cast<size_t>(index)];
}

namespace {

// The slots before the first unused one.
int32_t UsedSlotCount(const std::array<TSoundSlot, kSoundSlotCount>& sounds) {
  for (int32_t slot = 0; slot < kSoundSlotCount; ++slot) {
    if (!sounds[static_cast<size_t>(slot)].Used()) return slot;
  }
  return kSoundSlotCount;
}

// Older files name their one sound in a text of its own; "<NO SOUND>" in any
// letter case stands for none.
bool NamesASound(const std::string& soundFile) {
  if (soundFile.empty()) return false;
  std::string upper = soundFile;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper != "<NO SOUND>";
}

// An older file's single sound goes to the first unused slot, played in a
// loop; with all eight slots used it is dropped.
void AddOlderSound(const std::string& soundFile, std::array<TSoundSlot, kSoundSlotCount>& sounds) {
  if (!NamesASound(soundFile)) return;
  const int32_t slot = UsedSlotCount(sounds);
  if (slot >= kSoundSlotCount) return;
  TSoundSlot& target = sounds[static_cast<size_t>(slot)];
  target.SetFileName(soundFile);
  target.PlayMode = Loop;
}

}  // namespace

int32_t TProject::SoundCount() const { return UsedSlotCount(Sounds_); }

bool TProject::LoadFromFile(const std::string& fileName) {
  TFileLoader loader;
  return LoadFromFile(fileName, loader);
}

bool TProject::LoadFromFile(const std::string& fileName, TFileLoader& loader) {
  try {
    Load(fileName, loader);
    return true;
  } catch (const std::bad_alloc&) {
    MessageBox_.Show("Error", "File: " + fileName + "\r\n" + "Out of memory", TMessageIcon::Error);
  } catch (const std::exception& error) {
    MessageBox_.Show("Error", "File: " + fileName + "\r\n" + error.what(), TMessageIcon::Error);
  }
  return false;
}

// Fresh items first: after a failure they hold what was handed over before
// it. Title, Description and Sounds change only when the whole load succeeds.
void TProject::Load(const std::string& fileName, TFileLoader& loader) {
  ResetItems();
  loader.ReadProject(fileName);
  loader.GetMask(Mask_);
  loader.GetPicture(Picture_);
  loader.GetThumbnail(Thumbnail_);
  loader.GetWaveParams({&WaveParams_[0], &WaveParams_[1], &WaveParams_[2], &WaveParams_[3]});
  loader.GetWeatherParam(WeatherParam_);
  std::array<TSoundSlot, kSoundSlotCount> sounds;
  loader.GetSounds(sounds);
  AddOlderSound(loader.SoundFile(), sounds);
  std::string title = loader.Title();
  std::string description = loader.Description();
  Title_ = std::move(title);
  Description_ = std::move(description);
  Sounds_ = sounds;
}

}  // namespace qx
