#include "config/uSettings.h"

#include <limits>

#include "config/uSettingsStore.h"

namespace qx {

const std::array<TSettingInfo, 5>& SettingsTable() {
  static const std::array<TSettingInfo, 5> table = {{
      {"Speed", TSettingKind::Integer, 100, 10, 500, "animation speed in percent, 100 is normal",
       &TSettings::Speed, nullptr, &TSettingsOverrides::Speed, nullptr},
      {"Stretch", TSettingKind::Boolean, 1, 0, 1, "fit the scene's picture to the screen",
       nullptr, &TSettings::Stretch, nullptr, &TSettingsOverrides::Stretch},
      {"Proportional", TSettingKind::Boolean, 0, 0, 1, "keep the picture's proportions when fitting it",
       nullptr, &TSettings::Proportional, nullptr, &TSettingsOverrides::Proportional},
      {"Sound", TSettingKind::Boolean, 1, 0, 1, "play the scene's ambient sounds",
       nullptr, &TSettings::Sound, nullptr, &TSettingsOverrides::Sound},
      {"EveryMonitor", TSettingKind::Boolean, 0, 0, 1,
       "show the scene on every monitor, each fitted to its own size (else the others stay black)",
       nullptr, &TSettings::EveryMonitor, nullptr, &TSettingsOverrides::EveryMonitor},
  }};
  return table;
}

int32_t SettingValue(const TSettings& settings, const TSettingInfo& info) {
  if (info.Kind == TSettingKind::Integer) return settings.*info.IntegerField;
  return settings.*info.BooleanField ? 1 : 0;
}

void SetSettingValue(TSettings& settings, const TSettingInfo& info, int32_t value) {
  if (info.Kind == TSettingKind::Integer)
    settings.*info.IntegerField = value;
  else
    settings.*info.BooleanField = value != 0;
}

void TSettingsOverrides::ApplyTo(TSettings& settings) const {
  for (const TSettingInfo& info : SettingsTable()) {
    if (info.Kind == TSettingKind::Integer) {
      if (const auto& value = this->*info.IntegerOverride) settings.*info.IntegerField = *value;
    } else {
      if (const auto& value = this->*info.BooleanOverride) settings.*info.BooleanField = *value;
    }
  }
}

std::string SettingsFileName(const std::string& programPath) {
  const size_t separator = programPath.find_last_of("\\/");
  const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  const size_t dot = programPath.rfind('.');
  const std::string directory = programPath.substr(0, nameStart);
  // A name without a dot has no extension to replace: the whole name is
  // the base, so that each such program keeps a file of its own.
  const std::string base = dot == std::string::npos || dot < nameStart ? programPath.substr(nameStart)
                                                                       : programPath.substr(nameStart, dot - nameStart);
  return directory + base + ".ini";
}

namespace {

int DigitValue(char c, int base) {
  int value = base;
  if (c >= '0' && c <= '9')
    value = c - '0';
  else if (c >= 'a' && c <= 'f')
    value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    value = c - 'A' + 10;
  return value < base ? value : -1;
}

// Digits only, at least one, the magnitude at most limit.
std::optional<int64_t> ParseMagnitude(std::string_view digits, int base, int64_t limit) {
  if (digits.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : digits) {
    const int digit = DigitValue(c, base);
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    if (value > limit) return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<int32_t> ParseDecimalInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  const auto value = ParseMagnitude(text, 10, negative ? kMax + 1 : kMax);
  if (!value) return std::nullopt;
  return static_cast<int32_t>(negative ? -*value : *value);
}

int32_t ParseSettingInteger(const std::optional<std::string>& text, int32_t fallback) {
  if (!text) return fallback;
  const std::string_view rest = *text;
  if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    const auto value = ParseMagnitude(rest.substr(2), 16, std::numeric_limits<int32_t>::max());
    return value ? static_cast<int32_t>(*value) : fallback;
  }
  return ParseDecimalInteger(rest).value_or(fallback);
}

TSettings ReadSettings(ISettingsStore& store) {
  TSettings settings;
  const std::string section(kSettingsSection);
  for (const TSettingInfo& info : SettingsTable())
    SetSettingValue(settings, info, ParseSettingInteger(store.Read(section, std::string(info.Key)), info.Default));
  return settings;
}

void WriteSettings(ISettingsStore& store, const TSettings& settings) {
  const std::string section(kSettingsSection);
  for (const TSettingInfo& info : SettingsTable()) {
    if (!store.Write(section, std::string(info.Key), std::to_string(SettingValue(settings, info))))
      throw EQxError("Unable to write to " + store.Path());
  }
}

}  // namespace qx
