#pragma once
// The demo scenes' ambient sounds, made from code like their picture: for
// the lake water lapping at the shore (a loop), bird calls now and then and
// a distant bell at a fixed interval; for the snow a quiet wind; for the
// rain the rain itself and distant thunder now and then. Every build makes
// the same bytes.

#include <cstdint>
#include <span>
#include <vector>

#include "scene/uByteWriter.h"
#include "scene/uSceneRecords.h"
#include "uDemoScene.h"

namespace qx {

enum class TDemoSoundKind { LakeWater, Birds, Bell, Wind, Rain, Thunder };

// One sound of a demo scene and how its slot plays it.
struct TDemoSound {
  TDemoSoundKind Kind;
  const char* FileName;  // the file qxscene demo writes, also the slot's name
  TPlayMode PlayMode;
  int32_t IntervalMin;  // seconds; see TSoundSlot
  int32_t IntervalMax;
};

// Every demo sound is mono, 16-bit, at this rate.
constexpr int32_t kDemoSoundRate = 22050;

// The sounds of a scene variant in slot order; the loop comes first, since
// the configuration dialog previews the first sound looped.
std::span<const TDemoSound> DemoSounds(TDemoWeather weather);

// The samples of one sound. A loop's last sample runs on into its first.
std::vector<int16_t> MakeDemoSound(TDemoSoundKind kind);

// The sound as a RIFF WAVE file.
TBytes MakeDemoSoundFile(TDemoSoundKind kind);

}  // namespace qx
