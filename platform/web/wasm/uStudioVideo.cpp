#include "uStudioVideo.h"

#include <array>
#include <string>
#include <utility>

#include "common/uMessageBox.h"
#include "scene/uQXProject.h"
#include "sound/uSoundTrack.h"
#include "sound/uWaveMixer.h"
#include "uStudioScene.h"

namespace qx {

TWaveData StudioSoundTrack(const TStudioScene& scene, int64_t frames, uint32_t seed) {
  TSilentMessageBox box;
  TProject project(box);
  scene.FillProject(project);
  const TAudioFormat format = MixFormatOf(SaverMixConfig);
  TSlotWaves waves;
  for (int slot = 0; slot < kSoundSlotCount; ++slot) {
    if (!scene.HasWav(slot)) continue;
    try {
      waves[static_cast<size_t>(slot)] = DecodeWave(scene.Wav(slot), scene.Sound(slot).FileNameText(), format);
    } catch (const EWaveMixError&) {
      // Not a WAV the mixer can play: the slot stays silent.
    }
  }
  return MixSoundTrack(project, std::move(waves), {.Frames = frames, .FrameMilliseconds = 32, .Seed = seed});
}

TStudioLoops StudioLoops(const TStudioScene& scene, int32_t speed, int64_t shortest, int64_t longest, size_t count) {
  std::array<bool, kWaveRegionCount + 1> present{};
  for (const uint8_t code : scene.MaskCodes()) present[code <= kWaveRegionCount ? code : 0] = true;
  std::vector<TWaveParam> waves;
  for (int region = 0; region < kWaveRegionCount; ++region) {
    if (present[static_cast<size_t>(region) + 1]) waves.push_back(scene.Wave(region));
  }
  return {SeamlessLoopFrames(waves, speed), CloseLoops(waves, speed, shortest, longest, count)};
}

}  // namespace qx
