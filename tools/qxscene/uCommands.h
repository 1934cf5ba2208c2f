#pragma once
// The qxscene subcommands. Each takes its own arguments (without the
// subcommand's name), prints its usage for --help, and returns the exit
// code; failures are raised as EQxError (EUsageError for a bad command line)
// and reported by main.

#include "uArguments.h"

namespace qx::tool {

struct TCommand {
  const char* Name;
  const char* Summary;
  std::string (*Usage)();  // the --help text, its option rows from Options
  const TOptionTable* Options;  // what its command line may hold
  int (*Run)(TArguments& arguments);
};

extern const TCommand BuildCommand;
extern const TCommand PackCommand;
extern const TCommand InfoCommand;
extern const TCommand ExtractCommand;
extern const TCommand RenderCommand;
extern const TCommand DemoCommand;
extern const TCommand StudioCommand;
extern const TCommand FindWaterCommand;

// Prints the command's usage on stdout when --help is among the arguments.
bool PrintedHelp(const TCommand& command, const std::vector<std::string>& arguments);

// Positionals of exactly the given count, else EUsageError.
std::vector<std::string> ExpectPositionals(const TArguments& arguments, size_t count, const char* what);

}  // namespace qx::tool
