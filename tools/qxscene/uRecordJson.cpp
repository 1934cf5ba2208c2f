#include "uRecordJson.h"

#include <algorithm>

#include "common/uErrors.h"
#include "scene/uRecordChecks.h"
#include "uDemoScene.h"

namespace qx::tool {

namespace {

constexpr const char* kPlayModes[] = {"Loop", "RandomInterval", "FixedInterval"};

std::string Member(const std::string& where, const std::string& key) { return where + "." + key; }

uint8_t FlagMember(const TJson& object, const char* key, const std::string& where, uint8_t fallback) {
  const auto found = object.find(key);
  if (found == object.end()) return fallback;
  if (!found->is_boolean()) throw EQxError(Member(where, key) + ": " + Shown(*found) + " is not true or false");
  return found->get<bool>() ? 1 : 0;
}

void RequireObject(const TJson& object, const std::string& where) {
  if (!object.is_object()) throw EQxError(where + ": " + Shown(object) + " is not an object");
}

}  // namespace

std::string Shown(const TJson& value) {
  constexpr size_t kShownLength = 60;
  // Lists and objects are described, not dumped: they may be large.
  if (value.is_array()) return "a list of " + std::to_string(value.size()) + (value.size() == 1 ? " value" : " values");
  if (value.is_object()) return "an object of " + std::to_string(value.size()) + (value.size() == 1 ? " field" : " fields");
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() > kShownLength) {
      return TJson(text.substr(0, kShownLength - 3)).dump(-1, ' ', false, TJson::error_handler_t::replace) + "...";
    }
  }
  return value.dump(-1, ' ', false, TJson::error_handler_t::replace);
}

void RequireKnownKeys(const TJson& object, std::initializer_list<const char*> keys, const std::string& where) {
  for (const auto& [key, value] : object.items()) {
    const bool known = std::any_of(keys.begin(), keys.end(), [&key](const char* k) { return key == k; });
    if (!known) {
      std::string list;
      for (const char* k : keys) list += (list.empty() ? "" : ", ") + std::string(k);
      throw EQxError(where + ": unknown field \"" + key + "\" (known: " + list + ")");
    }
  }
}

int32_t IntMember(const TJson& object, const std::string& key, const std::string& where, int32_t fallback,
                  int64_t min, int64_t max) {
  const auto found = object.find(key);
  if (found == object.end()) return fallback;
  const std::string field = Member(where, key);
  const std::string tooLarge = field + ": too large for " + key + " (at most " + std::to_string(max) + ")";
  const std::string tooSmall = field + ": too small for " + key + " (at least " + std::to_string(min) + ")";
  if (found->is_number_float()) {
    // Past 64 bits the parser keeps only a double: its digits are not the ones written.
    const double value = found->get<double>();
    if (value > static_cast<double>(max) && value >= 0x1p63) throw EQxError(tooLarge);
    if (value < static_cast<double>(min) && value < -0x1p63) throw EQxError(tooSmall);
  }
  if (!found->is_number_integer()) throw EQxError(field + ": " + Shown(*found) + " is not a whole number");
  if (found->is_number_unsigned() && found->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
    throw EQxError(tooLarge);
  }
  const int64_t value = found->get<int64_t>();
  const std::string shown = field + ": " + Shown(*found);
  if (value > max && value > INT32_MAX) {
    throw EQxError(shown + " is too large for " + key + " (at most " + std::to_string(max) + ")");
  }
  if (value < min && value < INT32_MIN) {
    throw EQxError(shown + " is too small for " + key + " (at least " + std::to_string(min) + ")");
  }
  if (value < min || value > max) {
    throw EQxError(field + ": " + Shown(*found) + " is out of range (" + std::to_string(min) + " to " +
                   std::to_string(max) + ")");
  }
  return static_cast<int32_t>(value);
}

int32_t RuledMember(const TJson& object, const std::vector<TFieldRule>& rules, const std::string& key,
                    const std::string& where, int32_t fallback) {
  const TFieldRule* rule = FindFieldRule(rules, key);
  return rule ? IntMember(object, key, where, fallback, rule->Min, rule->Max) : IntMember(object, key, where, fallback);
}

const char* PlayModeName(int32_t playMode) {
  return playMode >= 0 && playMode <= 2 ? kPlayModes[playMode] : "unknown";
}

TJson WaveToJson(const TWaveParam& wave) {
  return {{"Amplitude", wave.Amplitude},       {"WaveCount", wave.WaveCount},   {"PhaseStep", wave.PhaseStep},
          {"Direction", wave.Direction},       {"Horizontal", wave.Horizontal != 0},
          {"Vertical", wave.Vertical != 0},    {"Perspective", wave.Perspective != 0},
          {"Period", wave.Period},             {"Jitter", wave.Jitter}};
}

TJson WeatherToJson(const TWeatherParam& weather) {
  return {{"Kind", weather.Kind},     {"Count", weather.Count},           {"SpeedIndex", weather.SpeedIndex},
          {"Angle", weather.Angle},   {"DropLength", weather.DropLength}};
}

TJson SoundToJson(const TSoundSlot& slot) {
  TJson mode = slot.PlayMode >= 0 && slot.PlayMode <= 2 ? TJson(PlayModeName(slot.PlayMode)) : TJson(slot.PlayMode);
  return {{"FileName", slot.FileNameText()},
          {"PlayMode", mode},
          {"IntervalMin", slot.IntervalMin},
          {"IntervalMax", slot.IntervalMax}};
}

TWaveParam WaveFromJson(const TJson& object, const std::string& where) {
  RequireObject(object, where);
  RequireKnownKeys(object,
                   {"Amplitude", "WaveCount", "PhaseStep", "Direction", "Horizontal", "Vertical", "Perspective",
                    "Period", "Jitter"},
                   where);
  const TWaveParam typical = TypicalWaveParam();
  TWaveParam wave;
  wave.Amplitude = RuledMember(object, WaveFieldRules(), "Amplitude", where, typical.Amplitude);
  wave.WaveCount = RuledMember(object, WaveFieldRules(), "WaveCount", where, typical.WaveCount);
  wave.PhaseStep = RuledMember(object, WaveFieldRules(), "PhaseStep", where, typical.PhaseStep);
  wave.Direction = RuledMember(object, WaveFieldRules(), "Direction", where, typical.Direction);
  wave.Horizontal = FlagMember(object, "Horizontal", where, typical.Horizontal);
  wave.Vertical = FlagMember(object, "Vertical", where, typical.Vertical);
  wave.Perspective = FlagMember(object, "Perspective", where, typical.Perspective);
  wave.Period = RuledMember(object, WaveFieldRules(), "Period", where, typical.Period);
  wave.Jitter = RuledMember(object, WaveFieldRules(), "Jitter", where, typical.Jitter);
  if (wave.Period == 0) {
    throw EQxError(Member(where, "Period") + ": 0 is not allowed (one wave must span some degrees of the cosine; 360 is a whole one)");
  }
  return wave;
}

TWeatherParam WeatherFromJson(const TJson& object, const std::string& where) {
  RequireObject(object, where);
  RequireKnownKeys(object, {"Kind", "Count", "SpeedIndex", "Angle", "DropLength"}, where);
  if (!object.contains("Kind")) throw EQxError(where + ": \"Kind\" is missing (0 none, 1 snow, 2 rain)");
  TWeatherParam weather;
  weather.Kind = RuledMember(object, WeatherFieldRules(), "Kind", where, 0);
  weather.Count = RuledMember(object, WeatherFieldRules(), "Count", where, 300);
  weather.SpeedIndex = RuledMember(object, WeatherFieldRules(), "SpeedIndex", where, 10);
  weather.Angle = RuledMember(object, WeatherFieldRules(), "Angle", where, 90);
  weather.DropLength = RuledMember(object, WeatherFieldRules(), "DropLength", where, 10);
  return weather;
}

TSoundSlot SoundFromJson(const TJson& object, const std::string& where) {
  RequireObject(object, where);
  RequireKnownKeys(object, {"FileName", "PlayMode", "IntervalMin", "IntervalMax"}, where);
  const auto name = object.find("FileName");
  if (name == object.end()) throw EQxError(where + ": \"FileName\" is missing");
  if (!name->is_string()) throw EQxError(Member(where, "FileName") + ": " + Shown(*name) + " is not a text");
  const std::string& text = name->get_ref<const std::string&>();
  if (text.empty() || text.size() > TSoundSlot::kMaxNameLength) {
    throw EQxError(Member(where, "FileName") + ": a name of " + std::to_string(text.size()) +
                   " characters; 1 to 255 are allowed");
  }
  TSoundSlot slot;
  slot.SetFileName(text);
  slot.PlayMode = Loop;
  if (const auto mode = object.find("PlayMode"); mode != object.end() && mode->is_number_integer()) {
    // A mode by number: what info --json prints for a mode without a name
    // (the saver never plays one, which keeps a sound in the scene silenced).
    slot.PlayMode = IntMember(object, "PlayMode", where, Loop);
  } else if (mode != object.end()) {
    const auto known = std::find_if(std::begin(kPlayModes), std::end(kPlayModes),
                                    [&mode](const char* m) { return mode->is_string() && *mode == m; });
    if (known == std::end(kPlayModes)) {
      throw EQxError(Member(where, "PlayMode") + ": " + Shown(*mode) +
                     " is not one of \"Loop\", \"RandomInterval\", \"FixedInterval\" or a whole number");
    }
    slot.PlayMode = static_cast<int32_t>(known - std::begin(kPlayModes));
  }
  slot.IntervalMin = RuledMember(object, SoundFieldRules(), "IntervalMin", where, 0);
  slot.IntervalMax = RuledMember(object, SoundFieldRules(), "IntervalMax", where, 0);
  return slot;
}

}  // namespace qx::tool
