#pragma once
// Whether a record holds values the engine can render. Files may carry any
// bytes; these checks are for editors that set records one field at a
// time and want to refuse a value with its reason before it stops a scene.

#include <string>

#include "scene/uSceneRecords.h"

namespace qx {

// The largest weather count an editor offers: snow and rain allocate per
// flake or drop, so the count stays where a frame remains cheap.
constexpr int32_t kMaxWeatherCount = 1000;

// Each returns an empty text for a record the engine renders, else the
// field at fault and why, in a user's words.
std::string WaveRecordFault(const TWaveParam& wave);
std::string WeatherRecordFault(const TWeatherParam& weather);
std::string SoundSlotFault(const TSoundSlot& slot);

}  // namespace qx
