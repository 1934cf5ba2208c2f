#include "scene/uRecordChecks.h"

#include <limits>

namespace qx {

namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// The fields of a record with the value of each, in the rules' order.
std::vector<int64_t> ValuesOf(const TWaveParam& wave) {
  return {wave.Amplitude, wave.WaveCount, wave.PhaseStep,   wave.Direction, wave.Horizontal,
          wave.Vertical,  wave.Perspective, wave.Period, wave.Jitter};
}

std::vector<int64_t> ValuesOf(const TWeatherParam& weather) {
  return {weather.Kind, weather.Count, weather.SpeedIndex, weather.Angle, weather.DropLength};
}

std::vector<int64_t> ValuesOf(const TSoundSlot& slot) { return {slot.PlayMode, slot.IntervalMin, slot.IntervalMax}; }

std::vector<TFieldFault> RangeFaults(const std::vector<TFieldRule>& rules, const std::vector<int64_t>& values) {
  std::vector<TFieldFault> faults;
  for (size_t i = 0; i < rules.size(); ++i) {
    const TFieldRule& rule = rules[i];
    if (values[i] < rule.Min || values[i] > rule.Max) {
      faults.push_back({rule.Name, OutOfRange(rule.Name, values[i], rule.Min, rule.Max)});
    }
  }
  return faults;
}

std::string FirstText(const std::vector<TFieldFault>& faults) { return faults.empty() ? "" : faults.front().Text; }

}  // namespace

const std::vector<TFieldRule>& WaveFieldRules() {
  static const std::vector<TFieldRule> rules = {
      {"Amplitude", kInt32Min, kInt32Max}, {"WaveCount", kInt32Min, kInt32Max}, {"PhaseStep", kInt32Min, kInt32Max},
      {"Direction", 0, 1},                 {"Horizontal", 0, 1},                 {"Vertical", 0, 1},
      {"Perspective", 0, 1},               {"Period", kInt32Min, kInt32Max},     {"Jitter", kInt32Min, kInt32Max},
  };
  return rules;
}

const std::vector<TFieldRule>& WeatherFieldRules() {
  static const std::vector<TFieldRule> rules = {
      {"Kind", 0, 2},
      {"Count", 0, kMaxWeatherCount},
      {"SpeedIndex", 0, static_cast<int64_t>(SpeedTable.size()) - 1},
      {"Angle", 0, 180},  // 90 falls straight down, 0 and 180 sideways
      {"DropLength", 0, 100},
  };
  return rules;
}

const std::vector<TFieldRule>& SoundFieldRules() {
  // Any play mode is fine: one without a name is never played (a sound
  // kept but off). The random interval's bounds may come either way round.
  static const std::vector<TFieldRule> rules = {
      {"PlayMode", kInt32Min, kInt32Max}, {"IntervalMin", 0, kInt32Max}, {"IntervalMax", 0, kInt32Max}};
  return rules;
}

const TFieldRule* FindFieldRule(const std::vector<TFieldRule>& rules, std::string_view name) {
  for (const TFieldRule& rule : rules) {
    if (name == rule.Name) return &rule;
  }
  return nullptr;
}

std::string OutOfRange(std::string_view field, int64_t value, int64_t min, int64_t max) {
  return std::string(field) + ": " + std::to_string(value) + " is out of range (" + std::to_string(min) + " to " +
         std::to_string(max) + ")";
}

bool WaveLeavesRegionStill(const TWaveParam& wave) {
  return wave.Period == 0 || wave.Amplitude == 0 || wave.PhaseStep == 0 || (wave.Horizontal == 0 && wave.Vertical == 0);
}

std::vector<TFieldFault> WaveFieldFaults(const TWaveParam& wave) {
  std::vector<TFieldFault> faults = RangeFaults(WaveFieldRules(), ValuesOf(wave));
  if (wave.Period == 0) {
    faults.push_back(
        {"Period", "Period: 0 cannot be rendered (one wave must span some degrees of the cosine; 360 is a whole one)"});
  }
  return faults;
}

std::vector<TFieldFault> WeatherFieldFaults(const TWeatherParam& weather) {
  std::vector<TFieldFault> faults = RangeFaults(WeatherFieldRules(), ValuesOf(weather));
  if (!faults.empty() && faults.front().Field == std::string("Kind")) faults.front().Text += ": 0 none, 1 snow, 2 rain";
  return faults;
}

std::vector<TFieldFault> SoundSlotFaults(const TSoundSlot& slot) {
  std::vector<TFieldFault> faults = RangeFaults(SoundFieldRules(), ValuesOf(slot));
  for (TFieldFault& fault : faults) fault.Text += " (seconds, never negative)";
  return faults;
}

std::string LastNameComponent(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

std::string WaveRecordFault(const TWaveParam& wave) { return FirstText(WaveFieldFaults(wave)); }
std::string WeatherRecordFault(const TWeatherParam& weather) { return FirstText(WeatherFieldFaults(weather)); }
std::string SoundSlotFault(const TSoundSlot& slot) { return FirstText(SoundSlotFaults(slot)); }

}  // namespace qx
