// qxscene: builds, packs, inspects, extracts and renders water scenes.

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "uCommands.h"
#include "uVersion.h"

namespace {

using qx::tool::TCommand;

const TCommand* const kCommands[] = {&qx::tool::BuildCommand,   &qx::tool::PackCommand,   &qx::tool::InfoCommand,
                                     &qx::tool::ExtractCommand, &qx::tool::RenderCommand, &qx::tool::DemoCommand,
                                     &qx::tool::StudioCommand,  &qx::tool::FindWaterCommand};

void PrintOverview(std::FILE* out) {
  std::fprintf(out, "usage: qxscene COMMAND [ARGUMENTS]\n       qxscene --version\n\ncommands:\n");
  for (const TCommand* command : kCommands) std::fprintf(out, "  %-10s %s\n", command->Name, command->Summary);
  std::fprintf(out, "\n'qxscene COMMAND --help' describes one command; 'qxscene --version' says the version.\n");
}

const TCommand* FindCommand(const std::string& name) {
  for (const TCommand* command : kCommands) {
    if (name == command->Name) return command;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintOverview(stderr);
    return 2;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintOverview(stdout);
    return 0;
  }
  if (name == "--version") {
    std::printf("qxscene %s\n", qx::kVersion);
    return 0;
  }
  const TCommand* command = FindCommand(name);
  if (!command) {
    std::fputs(qx::UsageErrorReport("qxscene", std::string("unknown command ") + qx::Quoted(name)).c_str(), stderr);
    return 2;
  }
  const std::vector<std::string> words(argv + 2, argv + argc);
  const std::string program = std::string("qxscene ") + command->Name;
  try {
    if (qx::tool::PrintedHelp(*command, words)) return 0;
    qx::tool::TArguments arguments(*command->Options, words);
    return command->Run(arguments);
  } catch (const qx::tool::EUsageError& error) {
    std::fputs(qx::UsageErrorReport(program, error.what()).c_str(), stderr);
    return 2;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "qxscene %s: out of memory\n", command->Name);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qxscene %s: %s\n", command->Name, error.what());
  }
  return 1;
}
