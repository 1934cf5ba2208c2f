#pragma once
// The command line of one qxscene subcommand: flags, options with a value
// and the positional arguments left over.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/uErrors.h"

namespace qx::tool {

// A mistake in the command line: main prints it with a hint to --help.
class EUsageError : public EQxError {
 public:
  using EQxError::EQxError;
};

class TArguments {
 public:
  explicit TArguments(std::vector<std::string> arguments) : Arguments_(std::move(arguments)) {}

  // Takes "--name" out of the list; true if it was there.
  bool TakeFlag(const std::string& name);
  // Takes "--name VALUE" or "--name=VALUE" (or the short alias "-o VALUE").
  std::optional<std::string> TakeValue(const std::string& name, const std::string& alias = "");
  // Takes every "--name VALUE" and "--name=VALUE", in their order.
  std::vector<std::string> TakeValues(const std::string& name);
  // What is left, all positional; an option nobody took is an error.
  std::vector<std::string> TakePositionals();

  bool WantsHelp() const;

 private:
  std::vector<std::string> Arguments_;
};

// Whole decimal numbers; the error names the option and the value.
int32_t ParseInt32(const std::string& text, const std::string& what, int64_t min, int64_t max);

struct TSize {
  int32_t Width = 0;
  int32_t Height = 0;
};
// "WxH" with both sides at least 1.
TSize ParseSize(const std::string& text, const std::string& what);

}  // namespace qx::tool
