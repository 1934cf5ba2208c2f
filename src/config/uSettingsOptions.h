#pragma once
// The settings as command-line options, derived from the settings table:
// "--speed P" for the integer, "--stretch"/"--no-stretch" and the like for
// the booleans. They override what the settings file holds. They are rows
// of the one command-line parser's table, so a program joins them to its
// own options and gets their help and messages from the same place.

#include <string>
#include <string_view>
#include <vector>

#include "common/uCommandLine.h"
#include "config/uSettings.h"

namespace qx {

// A settings option with a missing, non-numeric or out-of-range value, or
// an argument that is no settings option at all; the message says which.
using ESettingsOptionError = ECommandLineError;

// The option's name without dashes: the key in lower case, a hyphen
// before each inner capital ("speed", "every-monitor").
std::string SettingOptionName(const TSettingInfo& info);

// One row per setting, in the settings table's order: an integer takes a
// value held to its range, a boolean is negatable; a later one wins.
const TOptionTable& SettingsOptionTable();

// The settings options among a parsed command line, a later one winning.
TSettingsOverrides SettingsOverridesOf(const TCommandLine& commandLine);

// The value of an integer setting's option (key as in the table, "Speed"),
// held to the table's range, with the same rule and message as the option
// itself ("--speed: "9999" is out of range (10 to 500)"), for a program whose
// own option takes the setting's value. Raises ESettingsOptionError.
int32_t IntegerSettingOptionValue(std::string_view key, std::string_view text);

// Every argument must be a settings option; a later one wins.
TSettingsOverrides ParseSettingsOptions(const std::vector<std::string>& args);

// One line per setting, for a program's --help.
std::string SettingsOptionsHelp();

}  // namespace qx
