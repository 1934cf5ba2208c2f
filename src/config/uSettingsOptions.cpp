#include "config/uSettingsOptions.h"

#include <stdexcept>

namespace qx {
namespace {

constexpr size_t kHelpColumn = 34;

TOptionSpec OptionOf(const TSettingInfo& info) {
  std::string name = std::string("--") + SettingOptionName(info);
  if (info.Kind == TSettingKind::Integer) {
    return {.Name = std::move(name),
            .ValueName = std::string("P"),
            .Help = std::string(info.Help) + "; " + RangeText(info.Minimum, info.Maximum) + " (default " +
                    std::to_string(info.Default) + ")",
            .Range = TWholeRange{info.Minimum, info.Maximum},
            .Repeat = TRepeat::LastWins};
  }
  return {.Name = std::move(name),
          .Help = std::string(info.Help) + " (default " + (info.Default ? "on" : "off") + ")",
          .Repeat = TRepeat::LastWins,
          .Negatable = true};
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

const TOptionTable& SettingsOptionTable() {
  static const TOptionTable table = [] {
    TOptionTable rows;
    for (const TSettingInfo& info : SettingsTable()) rows.push_back(OptionOf(info));
    return rows;
  }();
  return table;
}

TSettingsOverrides SettingsOverridesOf(const TCommandLine& commandLine) {
  TSettingsOverrides overrides;
  const TOptionTable& table = SettingsOptionTable();
  for (const TOptionUse& use : commandLine.Uses()) {
    for (size_t row = 0; row < table.size(); ++row) {
      if (use.Option != &table[row]) continue;
      const TSettingInfo& info = SettingsTable()[row];
      if (info.Kind == TSettingKind::Integer)
        overrides.*info.IntegerOverride = static_cast<int32_t>(
            WholeNumberArgument(table[row].Name, use.Value, info.Minimum, info.Maximum));
      else
        overrides.*info.BooleanOverride = !use.Negated;
    }
  }
  return overrides;
}

int32_t IntegerSettingOptionValue(std::string_view key, std::string_view text) {
  for (const TSettingInfo& info : SettingsTable()) {
    if (info.Key == key && info.Kind == TSettingKind::Integer) {
      return static_cast<int32_t>(
          WholeNumberArgument(std::string("--") + SettingOptionName(info), text, info.Minimum, info.Maximum));
    }
  }
  throw std::logic_error(std::string("no integer setting ") + std::string(key));
}

TSettingsOverrides ParseSettingsOptions(const std::vector<std::string>& args) {
  return SettingsOverridesOf(TCommandLine({&SettingsOptionTable()}, args, false));
}

std::string SettingsOptionsHelp() { return OptionsHelp(SettingsOptionTable(), kHelpColumn); }

}  // namespace qx
