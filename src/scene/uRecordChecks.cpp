#include "scene/uRecordChecks.h"

namespace qx {

namespace {

std::string Outside(const char* field, int64_t value, int64_t min, int64_t max) {
  return std::string(field) + ": " + std::to_string(value) + " is out of range (" + std::to_string(min) + " to " +
         std::to_string(max) + ")";
}

}  // namespace

std::string WaveRecordFault(const TWaveParam& wave) {
  if (wave.Period == 0) {
    return "Period: 0 cannot be rendered (one wave must span some degrees of the cosine; 360 is a whole one)";
  }
  return {};
}

std::string WeatherRecordFault(const TWeatherParam& weather) {
  if (weather.Kind < 0 || weather.Kind > 2) return Outside("Kind", weather.Kind, 0, 2) + ": 0 none, 1 snow, 2 rain";
  if (weather.Count < 0 || weather.Count > kMaxWeatherCount) return Outside("Count", weather.Count, 0, kMaxWeatherCount);
  const int32_t lastSpeed = static_cast<int32_t>(SpeedTable.size()) - 1;
  if (weather.SpeedIndex < 0 || weather.SpeedIndex > lastSpeed) {
    return Outside("SpeedIndex", weather.SpeedIndex, 0, lastSpeed);
  }
  return {};
}

std::string SoundSlotFault(const TSoundSlot& slot) {
  // Any play mode is fine: one without a name is never played (a sound kept but off).
  if (slot.IntervalMin < 0) return "IntervalMin: " + std::to_string(slot.IntervalMin) + " seconds is negative";
  if (slot.IntervalMax < 0) return "IntervalMax: " + std::to_string(slot.IntervalMax) + " seconds is negative";
  return {};
}

}  // namespace qx
