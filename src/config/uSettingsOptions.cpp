#include "config/uSettingsOptions.h"

#include <algorithm>
#include <optional>

namespace qx {
namespace {

constexpr std::string_view kDashes = "--";
constexpr std::string_view kNegation = "no-";

std::string RangeText(const TSettingInfo& info) {
  return std::to_string(info.Minimum) + " to " + std::to_string(info.Maximum);
}

int32_t IntegerValue(const TSettingInfo& info, const std::string& option, std::string_view text) {
  const auto value = ParseDecimalInteger(text);
  if (!value)
    throw ESettingsOptionError(option + ": \"" + std::string(text) + "\" is not a whole number (" + RangeText(info) +
                               ")");
  if (*value < info.Minimum || *value > info.Maximum)
    throw ESettingsOptionError(option + ": \"" + std::string(text) + "\" is out of range (" + RangeText(info) + ")");
  return static_cast<int32_t>(*value);
}

}  // namespace

std::string SettingOptionName(const TSettingInfo& info) {
  std::string name;
  for (const char c : info.Key) {
    if (c >= 'A' && c <= 'Z') {
      if (!name.empty()) name += '-';  // "EveryMonitor" is "every-monitor"
      name += static_cast<char>(c - 'A' + 'a');
    } else {
      name += c;
    }
  }
  return name;
}

int32_t IntegerSettingOptionValue(std::string_view key, std::string_view text) {
  for (const TSettingInfo& info : SettingsTable()) {
    if (info.Key == key && info.Kind == TSettingKind::Integer) {
      return IntegerValue(info, std::string(kDashes) + SettingOptionName(info), text);
    }
  }
  throw EQxError("no integer setting " + std::string(key));
}

bool TakeSettingsOption(const std::vector<std::string>& args, size_t& index, TSettingsOverrides& overrides) {
  if (index >= args.size()) return false;
  const std::string_view arg = args[index];
  if (!arg.starts_with(kDashes)) return false;
  const std::string_view body = arg.substr(kDashes.size());
  const size_t equals = body.find('=');
  const std::string_view name = body.substr(0, equals);
  const std::optional<std::string_view> attached =
      equals == std::string_view::npos ? std::nullopt : std::optional(body.substr(equals + 1));

  for (const TSettingInfo& info : SettingsTable()) {
    const std::string optionName = SettingOptionName(info);
    const std::string option = std::string(kDashes) + optionName;
    if (info.Kind == TSettingKind::Integer) {
      if (name != optionName) continue;
      std::string_view text;
      if (attached) {
        text = *attached;
      } else if (index + 1 < args.size()) {
        text = args[index + 1];
      } else {
        throw ESettingsOptionError(option + " needs a value (a whole number from " + RangeText(info) + ")");
      }
      overrides.*info.IntegerOverride = IntegerValue(info, option, text);
      index += attached ? 1 : 2;
      return true;
    }
    const bool positive = name == optionName;
    const bool negative = name.starts_with(kNegation) && name.substr(kNegation.size()) == optionName;
    if (!positive && !negative) continue;
    if (attached) throw ESettingsOptionError(std::string(kDashes) + std::string(name) + " takes no value");
    overrides.*info.BooleanOverride = positive;
    index += 1;
    return true;
  }
  return false;
}

TSettingsOverrides ParseSettingsOptions(const std::vector<std::string>& args) {
  TSettingsOverrides overrides;
  size_t index = 0;
  while (index < args.size()) {
    if (!TakeSettingsOption(args, index, overrides))
      throw ESettingsOptionError("unknown option \"" + args[index] + "\"");
  }
  return overrides;
}

std::string SettingsOptionsHelp() {
  constexpr size_t kColumn = 34;
  std::string help;
  for (const TSettingInfo& info : SettingsTable()) {
    const std::string name = SettingOptionName(info);
    std::string usage;
    std::string detail(info.Help);
    if (info.Kind == TSettingKind::Integer) {
      usage = "  --" + name + " P";
      detail += "; " + RangeText(info) + " (default " + std::to_string(info.Default) + ")";
    } else {
      usage = "  --" + name + ", --no-" + name;
      detail += std::string(" (default ") + (info.Default ? "on" : "off") + ")";
    }
    usage.resize(std::max(usage.size() + 1, kColumn), ' ');
    help += usage + detail + "\n";
  }
  return help;
}

}  // namespace qx
