#pragma once
// The saver's five settings, their one table (key, type, default), the
// settings file's name, and the rules for reading and writing them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/uErrors.h"

namespace qx {

class ISettingsStore;

inline constexpr std::string_view kSettingsSection = "Config";

struct TSettings {
  int32_t Speed = 100;
  bool Stretch = true;
  bool Proportional = false;
  bool Sound = true;
  // Each monitor shows the scene fitted to its own size; off, the others
  // stay black.
  bool EveryMonitor = false;

  bool operator==(const TSettings&) const = default;
};

// Values given on a command line, each replacing the read one when present.
struct TSettingsOverrides {
  std::optional<int32_t> Speed = std::nullopt;
  std::optional<bool> Stretch = std::nullopt;
  std::optional<bool> Proportional = std::nullopt;
  std::optional<bool> Sound = std::nullopt;
  std::optional<bool> EveryMonitor = std::nullopt;

  // Puts every given value in place.
  void ApplyTo(TSettings& settings) const;

  bool operator==(const TSettingsOverrides&) const = default;
};

enum class TSettingKind { Integer, Boolean };

// One row of the settings table. Everything that names a setting (the INI
// reader and writer, the command-line options, the dialog, the Linux
// front end's option description) derives from it.
struct TSettingInfo {
  std::string_view Key;  // INI key; in lower case, a hyphen before each inner capital, it names the option
  TSettingKind Kind;
  int32_t Default;  // booleans: 1 true, 0 false
  // Integers: the range a command line may give (the file takes any int32).
  int32_t Minimum;
  int32_t Maximum;
  std::string_view Help;
  // Exactly one pair is set, by Kind.
  int32_t TSettings::*IntegerField;
  bool TSettings::*BooleanField;
  std::optional<int32_t> TSettingsOverrides::*IntegerOverride;
  std::optional<bool> TSettingsOverrides::*BooleanOverride;
};

// In the order they are written: Speed, Stretch, Proportional, Sound,
// EveryMonitor.
const std::array<TSettingInfo, 5>& SettingsTable();

// A setting's value as an integer (booleans 1 or 0), and the reverse
// (booleans: non-zero is true).
int32_t SettingValue(const TSettings& settings, const TSettingInfo& info);
void SetSettingValue(TSettings& settings, const TSettingInfo& info, int32_t value);

// Directory (with its separator) + base name before the last dot + ".ini";
// "\" and "/" both end a directory; a name without a dot is the base whole
// ("lake" gives "lake.ini").
std::string SettingsFileName(const std::string& programPath);

// Decimal digits with an optional sign, within int32; nothing otherwise.
std::optional<int32_t> ParseDecimalInteger(std::string_view text);

// Decimal with an optional sign, or "0x"/"0X" hexadecimal; anything else
// (nothing, empty, not a number, out of int32 range) gives the fallback.
int32_t ParseSettingInteger(const std::optional<std::string>& text, int32_t fallback);

// Missing file, section, key or unreadable values give the defaults.
TSettings ReadSettings(ISettingsStore& store);

// Writes the table's keys in its order, each with its
// own write; at the first failing write raises EQxError "Unable to write to
// <path>", the keys before it staying written.
void WriteSettings(ISettingsStore& store, const TSettings& settings);

}  // namespace qx
