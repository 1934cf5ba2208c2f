// qxscene extract: every entry of a program's scene package into files.

#include <cstdio>
#include <filesystem>

#include "common/uErrors.h"
#include "scene/uProjectExtractor.h"
#include "uCommands.h"
#include "uSceneFile.h"

namespace qx::tool {

namespace {

constexpr const char* kUsage =
    "usage: qxscene extract FILE DIR\n"
    "\n"
    "Writes every entry of the scene package in FILE into DIR (created if\n"
    "needed), with the engine's extraction: entry 0 as project.qxp, entry 1 as\n"
    "entry1.bin, the sounds as sound2.wav, sound3.wav, ...\n";

int Run(TArguments& arguments) {
  const auto positionals = ExpectPositionals(arguments, 2, "FILE and DIR");
  const std::string& file = positionals[0];
  const std::filesystem::path dir = positionals[1];
  if (DetectSceneFile(file) == TSceneFileKind::ProjectFile) {
    throw EQxError(file + " is a project file, not a program with a scene package; there is nothing to extract");
  }
  const TPackageLayout layout = ReadPackageLayout(file);
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) throw EQxError("cannot create " + dir.string() + ": " + error.message());

  std::vector<std::string> names;
  for (size_t k = 0; k < layout.Entries.size(); ++k) names.push_back((dir / EntryFileName(k)).string());
  ExtractPackage(file, names);
  for (size_t k = 0; k < names.size(); ++k) {
    if (!std::filesystem::is_regular_file(names[k])) throw EQxError("cannot write " + names[k]);
    std::printf("%s: %d bytes\n", names[k].c_str(), layout.Entries[k].Size);
  }
  if (!layout.Problem.empty()) {
    std::fprintf(stderr, "qxscene extract: warning: %s: %s\n", file.c_str(), layout.Problem.c_str());
  }
  return 0;
}

}  // namespace

const TCommand ExtractCommand = {"extract", "write every entry of a program's scene package to files", kUsage, Run};

}  // namespace qx::tool
