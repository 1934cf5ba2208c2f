#pragma once
// One command-line parser for every program, driven by a table of options,
// and the one style of its messages.
//
// Contract:
// - A table row names an option ("--frames"), an optional second spelling
//   ("-o", "-window"), the name of its value ("N"; none: a flag), an
//   optional whole-number range, how it may repeat, and its help lines.
// - "--name VALUE" and "--name=VALUE" give a value; a flag given "=VALUE"
//   is refused; "--no-NAME" turns a negatable flag off.
// - An argument that is "-" or does not start with '-' is positional, where
//   the program takes positionals; anything else not in the table is an
//   unknown option.
// - Every mistake raises ECommandLineError with a message in the style
//   below: a value in double quotes, a range as "MIN to MAX", and the option
//   first ("--frames: "x" is not a whole number (1 to 100000)").
// - The help lines of the table come from the same rows (OptionsHelp), and
//   a synopsis names options through the table (OptionUsage), so no flag is
//   written twice.

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/uErrors.h"

namespace qx {

// A mistake on a command line; the program reports it with UsageErrorReport.
class ECommandLineError : public EQxError {
 public:
  using EQxError::EQxError;
};

// What a second use of an option does.
enum class TRepeat {
  Refused,    // "--out is given more than once"
  LastWins,   // the later value replaces the earlier
  Collected,  // every value is kept, in order (Values)
};

struct TWholeRange {
  int64_t Minimum = 0;
  int64_t Maximum = 0;
};

struct TOptionSpec {
  std::string Name;            // "--frames"
  std::string Alias = {};      // another spelling ("-o"), or empty
  std::string ValueName = {};  // "N"; empty: a flag that takes no value
  std::string Help = {};       // its help, '\n' between lines; empty: left out of OptionsHelp
  std::optional<TWholeRange> Range = std::nullopt;  // the value is a whole number in it
  TRepeat Repeat = TRepeat::Refused;
  bool Negatable = false;  // a flag that "--no-" + the name without dashes turns off
};

using TOptionTable = std::vector<TOptionSpec>;

// One option as it was given, in the order of the command line.
struct TOptionUse {
  const TOptionSpec* Option;
  std::string Value;     // empty for a flag
  bool Negated = false;  // given as "--no-NAME"
};

class TCommandLine {
 public:
  // Reads args against the tables (one program may join several: its own
  // and the settings' options). Raises ECommandLineError.
  TCommandLine(const std::vector<const TOptionTable*>& tables, const std::vector<std::string>& args,
               bool takesPositionals);

  // Each name must be in the tables (else std::logic_error: a mistake of
  // the program, not of its user).
  bool Has(std::string_view name) const;
  std::optional<std::string> Value(std::string_view name) const;  // the last
  std::vector<std::string> Values(std::string_view name) const;
  // A ranged option's value, already held to its range.
  std::optional<int64_t> WholeNumber(std::string_view name) const;

  const std::vector<TOptionUse>& Uses() const { return Uses_; }
  const std::vector<std::string>& Positionals() const { return Positionals_; }

 private:
  const TOptionSpec& Find(std::string_view name) const;

  std::vector<const TOptionTable*> Tables_;
  std::vector<TOptionUse> Uses_;
  std::vector<std::string> Positionals_;
};

// True when "--help" or "-h" is among args, wherever it stands.
bool AsksForHelp(const std::vector<std::string>& args);

// The message style.
std::string Quoted(std::string_view text);                   // "x" in double quotes
std::string RangeText(int64_t minimum, int64_t maximum);      // "10 to 500"
// text as a whole decimal number (an optional sign) within the range, else
// ECommandLineError: 'OPTION: "x" is not a whole number (MIN to MAX)' or
// 'OPTION: "0" is out of range (MIN to MAX)'.
int64_t WholeNumberArgument(std::string_view option, std::string_view text, int64_t minimum, int64_t maximum);
// A file the program cannot open: "Cannot open PATH: " + the system's
// reason (for errorNumber, or the error code's message).
std::string CannotOpenMessage(std::string_view path, int errorNumber);
std::string CannotOpenMessage(std::string_view path, const std::error_code& error);
// "PROGRAM: MESSAGE" and, on the next line, "see 'PROGRAM --help'"
// (PROGRAM may be "qxscene render"); each line ends with a newline.
std::string UsageErrorReport(std::string_view program, std::string_view message);

// The table's help, one row per option with help: its spellings from two
// spaces in, the help from column (on the next line when they reach it).
std::string OptionsHelp(const TOptionTable& table, size_t column);
// "--frames N" of the row named name, for a synopsis (std::logic_error when
// the table has no such row).
std::string OptionUsage(const TOptionTable& table, std::string_view name);

}  // namespace qx
