#pragma once
// The settings as command-line options, derived from the settings table:
// "--speed P" for the integer, "--stretch"/"--no-stretch" and the like for
// the booleans. They override what the settings file holds.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/uErrors.h"
#include "config/uSettings.h"

namespace qx {

// A settings option with a missing, non-numeric or out-of-range value, or
// an argument that is no settings option at all; the message says which.
class ESettingsOptionError : public EQxError {
 public:
  using EQxError::EQxError;
};

// The option's name without dashes: the key in lower case, a hyphen
// before each inner capital ("speed", "every-monitor").
std::string SettingOptionName(const TSettingInfo& info);

// If args[index] is a settings option ("--speed P", "--speed=P",
// "--stretch", "--no-stretch", ...), records it in overrides, moves index
// past it (and its value) and returns true; otherwise returns false and
// leaves both alone. Raises ESettingsOptionError for a bad value.
bool TakeSettingsOption(const std::vector<std::string>& args, size_t& index, TSettingsOverrides& overrides);

// The value of an integer setting's option (key as in the table, "Speed"),
// held to the table's range, with the same rule and message as the option
// itself ("--speed: 9999 is out of range (10 to 500)"), for a program whose
// own option takes the setting's value. Raises ESettingsOptionError.
int32_t IntegerSettingOptionValue(std::string_view key, std::string_view text);

// Every argument must be a settings option; a later one wins.
TSettingsOverrides ParseSettingsOptions(const std::vector<std::string>& args);

// One line per setting, for a program's --help.
std::string SettingsOptionsHelp();

}  // namespace qx
