#pragma once
// The command line of one qxscene subcommand, read by the core's
// table-driven parser against the subcommand's option table: its flags,
// options with a value and the positional arguments.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/uCommandLine.h"

namespace qx::tool {

// A mistake in the command line: main prints it with a hint to --help.
using EUsageError = ECommandLineError;

class TArguments {
 public:
  // Raises EUsageError for an option the table lacks, a missing value, a
  // flag given a value or an option given twice.
  TArguments(const TOptionTable& options, const std::vector<std::string>& arguments)
      : CommandLine_({&options}, arguments, true) {}

  // Whether the flag was given.
  bool TakeFlag(const std::string& name) const { return CommandLine_.Has(name); }
  // The value of "--name VALUE" or "--name=VALUE" (or of its other spelling).
  std::optional<std::string> TakeValue(const std::string& name) const { return CommandLine_.Value(name); }
  // Every value of a repeatable option, in their order.
  std::vector<std::string> TakeValues(const std::string& name) const { return CommandLine_.Values(name); }
  // The positional arguments.
  std::vector<std::string> TakePositionals() const { return CommandLine_.Positionals(); }

 private:
  TCommandLine CommandLine_;
};

// Whole decimal numbers; the error names the option, the value and the range.
int32_t ParseInt32(const std::string& text, const std::string& what, int64_t min, int64_t max);

struct TSize {
  int32_t Width = 0;
  int32_t Height = 0;
};
// "WxH" with both sides at least 1.
TSize ParseSize(const std::string& text, const std::string& what);

}  // namespace qx::tool
