// The table-driven command-line parser and its message style.

#include "common/uCommandLine.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace qx {
namespace {

constexpr std::string_view kNegation = "--no-";

// "--name=VALUE" of spelling: the value.
std::optional<std::string> AttachedValue(const std::string& arg, const std::string& spelling) {
  if (spelling.empty() || arg.size() <= spelling.size() || arg.compare(0, spelling.size(), spelling) != 0 ||
      arg[spelling.size()] != '=')
    return std::nullopt;
  return arg.substr(spelling.size() + 1);
}

std::string NegatedName(const TOptionSpec& option) {
  return std::string(kNegation) + option.Name.substr(option.Name.starts_with("--") ? 2 : 1);
}

std::string NeedsValueMessage(const std::string& spelling, const TOptionSpec& option) {
  std::string message = spelling + " needs a value";
  if (option.Range)
    message += std::string(" (a whole number from ") + RangeText(option.Range->Minimum, option.Range->Maximum) +
               ")";
  return message;
}

// How one argument matched a row: the spelling used, whether a value is
// attached, whether it is the negated form.
struct TMatch {
  const TOptionSpec* Option = nullptr;
  std::string Spelling;
  std::optional<std::string> Attached;
  bool Negated = false;
};

std::optional<TMatch> MatchOption(const TOptionSpec& option, const std::string& arg) {
  for (const std::string* spelling : {&option.Name, &option.Alias}) {
    if (spelling->empty()) continue;
    if (arg == *spelling) return TMatch{&option, *spelling, std::nullopt, false};
    if (auto value = AttachedValue(arg, *spelling)) return TMatch{&option, *spelling, std::move(value), false};
  }
  if (option.Negatable) {
    const std::string negated = NegatedName(option);
    if (arg == negated) return TMatch{&option, negated, std::nullopt, true};
    if (auto value = AttachedValue(arg, negated)) return TMatch{&option, negated, std::move(value), true};
  }
  return std::nullopt;
}

std::optional<TMatch> MatchTables(const std::vector<const TOptionTable*>& tables, const std::string& arg) {
  for (const TOptionTable* table : tables) {
    for (const TOptionSpec& option : *table) {
      if (auto match = MatchOption(option, arg)) return match;
    }
  }
  return std::nullopt;
}

// The option's value: attached, or the next argument (index moves past
// it); nothing for a flag.
std::string TakeValue(const TMatch& match, const std::vector<std::string>& args, size_t& index) {
  if (match.Option->ValueName.empty()) {
    if (match.Attached) throw ECommandLineError(match.Spelling + " takes no value");
    return {};
  }
  if (match.Attached) return *match.Attached;
  if (index + 1 >= args.size()) throw ECommandLineError(NeedsValueMessage(match.Spelling, *match.Option));
  return args[++index];
}

bool IsPositional(const std::string& arg) { return arg == "-" || !arg.starts_with('-'); }

// A short alias ("-o") comes first and without the value ("-o, --out
// FILE"); another spelling follows with it ("--window-id ID, -window-id ID").
std::string Spellings(const TOptionSpec& option) {
  const std::string value = option.ValueName.empty() ? "" : std::string(" ") + option.ValueName;
  const bool shortAlias = option.Alias.size() == 2 && option.Alias[0] == '-';
  std::string text = (shortAlias ? option.Alias + ", " : "") + option.Name + value;
  if (!option.Alias.empty() && !shortAlias) text += std::string(", ") + option.Alias + value;
  if (option.Negatable) text += std::string(", ") + NegatedName(option);
  return text;
}

}  // namespace

TCommandLine::TCommandLine(const std::vector<const TOptionTable*>& tables, const std::vector<std::string>& args,
                           bool takesPositionals)
    : Tables_(tables) {
  for (size_t index = 0; index < args.size(); ++index) {
    const std::string& arg = args[index];
    const std::optional<TMatch> match = MatchTables(Tables_, arg);
    if (!match) {
      if (!IsPositional(arg)) throw ECommandLineError(std::string("unknown option ") + Quoted(arg));
      if (!takesPositionals) throw ECommandLineError(std::string("unexpected argument ") + Quoted(arg));
      Positionals_.push_back(arg);
      continue;
    }
    const TOptionSpec& option = *match->Option;
    std::string value = TakeValue(*match, args, index);
    if (option.Range) WholeNumberArgument(option.Name, value, option.Range->Minimum, option.Range->Maximum);
    const bool seen =
        std::any_of(Uses_.begin(), Uses_.end(), [&](const TOptionUse& use) { return use.Option == &option; });
    if (seen && option.Repeat == TRepeat::Refused) throw ECommandLineError(option.Name + " is given more than once");
    Uses_.push_back({&option, std::move(value), match->Negated});
  }
}

const TOptionSpec& TCommandLine::Find(std::string_view name) const {
  for (const TOptionTable* table : Tables_) {
    for (const TOptionSpec& option : *table) {
      if (option.Name == name) return option;
    }
  }
  throw std::logic_error(std::string("no option ") + std::string(name) + " in the table");
}

bool TCommandLine::Has(std::string_view name) const {
  const TOptionSpec* option = &Find(name);
  return std::any_of(Uses_.begin(), Uses_.end(), [option](const TOptionUse& use) { return use.Option == option; });
}

std::optional<std::string> TCommandLine::Value(std::string_view name) const {
  const std::vector<std::string> values = Values(name);
  if (values.empty()) return std::nullopt;
  return values.back();
}

std::vector<std::string> TCommandLine::Values(std::string_view name) const {
  const TOptionSpec* option = &Find(name);
  std::vector<std::string> values;
  for (const TOptionUse& use : Uses_) {
    if (use.Option == option) values.push_back(use.Value);
  }
  return values;
}

std::optional<int64_t> TCommandLine::WholeNumber(std::string_view name) const {
  const TOptionSpec& option = Find(name);
  if (!option.Range) throw std::logic_error(std::string(name) + " has no range");
  const std::optional<std::string> value = Value(name);
  if (!value) return std::nullopt;
  return WholeNumberArgument(option.Name, *value, option.Range->Minimum, option.Range->Maximum);
}

bool AsksForHelp(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text);
  quoted += '"';
  return quoted;
}

std::string RangeText(int64_t minimum, int64_t maximum) {
  return std::to_string(minimum) + " to " + std::to_string(maximum);
}

int64_t WholeNumberArgument(std::string_view option, std::string_view text, int64_t minimum, int64_t maximum) {
  const std::string prefix = std::string(option) + ": " + Quoted(text);
  const std::string range = std::string(" (") + RangeText(minimum, maximum) + ")";
  // A "+" is taken as from_chars does not.
  const std::string_view digits = text.starts_with('+') ? text.substr(1) : text;
  int64_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  const bool signTwice = text.starts_with('+') && digits.starts_with('-');
  if (digits.empty() || error == std::errc::invalid_argument || stop != end || signTwice)
    throw ECommandLineError(prefix + " is not a whole number" + range);
  if (error == std::errc::result_out_of_range || value < minimum || value > maximum)
    throw ECommandLineError(prefix + " is out of range" + range);
  return value;
}

std::string CannotOpenMessage(std::string_view path, int errorNumber) {
  return std::string("Cannot open ") + std::string(path) + ": " + std::strerror(errorNumber);
}

std::string CannotOpenMessage(std::string_view path, const std::error_code& error) {
  return std::string("Cannot open ") + std::string(path) + ": " + error.message();
}

std::string UsageErrorReport(std::string_view program, std::string_view message) {
  return std::string(program) + ": " + std::string(message) + "\nsee '" + std::string(program) + " --help'\n";
}

std::string OptionsHelp(const TOptionTable& table, size_t column) {
  std::string help;
  for (const TOptionSpec& option : table) {
    if (option.Help.empty()) continue;
    std::string row = std::string("  ") + Spellings(option);
    if (row.size() + 1 > column) {
      help += row + "\n";
      row.clear();
    }
    size_t start = 0;
    while (start <= option.Help.size()) {
      const size_t stop = std::min(option.Help.find('\n', start), option.Help.size());
      row.resize(column, ' ');
      help += row + option.Help.substr(start, stop - start) + "\n";
      row.clear();
      start = stop + 1;
    }
  }
  return help;
}

std::string OptionUsage(const TOptionTable& table, std::string_view name) {
  for (const TOptionSpec& option : table) {
    if (option.Name == name) return option.ValueName.empty() ? option.Name : option.Name + " " + option.ValueName;
  }
  throw std::logic_error(std::string("no option ") + std::string(name) + " in the table");
}

}  // namespace qx
