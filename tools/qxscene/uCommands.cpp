#include "uCommands.h"

#include <cstdio>

namespace qx::tool {

bool PrintedHelp(const TCommand& command, const std::vector<std::string>& arguments) {
  if (!AsksForHelp(arguments)) return false;
  std::fputs(command.Usage().c_str(), stdout);
  return true;
}

std::vector<std::string> ExpectPositionals(const TArguments& arguments, size_t count, const char* what) {
  std::vector<std::string> positionals = arguments.TakePositionals();
  if (positionals.size() != count) {
    throw EUsageError(std::string("expected ") + what + ", got " + std::to_string(positionals.size()) + " argument" +
                      (positionals.size() == 1 ? "" : "s"));
  }
  return positionals;
}

}  // namespace qx::tool
