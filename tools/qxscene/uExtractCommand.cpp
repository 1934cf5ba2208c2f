// qxscene extract: the entries of a scene file's or a program's scene
// package into files.

#include <cinttypes>
#include <cstdio>
#include <filesystem>

#include "common/uErrors.h"
#include "scene/uProjectExtractor.h"
#include "uCommands.h"
#include "uSceneFile.h"

namespace qx::tool {

namespace {

// The most entries --all writes, however many a package claims.
constexpr int32_t kMaxExtractedEntries = 4096;

// The options Run reads; their spellings, values and repeats.
const TOptionTable kOptions = {
    {.Name = "--all", .Help = "write every entry, up to 4096"},
};

// The --help text: what comes before the options, their rows from the table, what comes after.
std::string Usage() {
  return "usage: qxscene extract FILE DIR [--all]\n"
         "\n"
         "Writes the entries of the scene package in FILE (a scene file .qxs or a\n"
         "program carrying a scene) into DIR (created if needed), with the engine's\n"
         "extraction: entry 0 as project.qxp, entry 1 as entry1.bin, the sounds as\n"
         "sound2.wav, sound3.wav, ... Only entries 0 to 9 are written, all that the\n"
         "engine reads; the rest are counted.\n"
         "\n" +
         OptionsHelp(kOptions, 10) +
         "\n"
         "A damaged package (a negative entry count or size, an entry cut short by\n"
         "the end of the file, fewer entries than it claims) fails with exit code 1\n"
         "after writing what comes before the damage; each file is listed with the\n"
         "bytes really written.\n";
}

int Run(TArguments& arguments) {
  const bool all = arguments.TakeFlag("--all");
  const auto positionals = ExpectPositionals(arguments, 2, "FILE and DIR");
  const std::string& file = positionals[0];
  const std::filesystem::path dir = positionals[1];
  const TSceneSource location = LocateSceneFile(file);
  if (SceneFileKindOf(location) == TSceneFileKind::ProjectFile) {
    throw EQxError(file + " is a project file, not a scene file or a program with a scene package; there is "
                   "nothing to extract");
  }
  if (location.EntryCount <= 0) {
    throw EQxError(file + ": the scene package stores an entry count of " + std::to_string(location.EntryCount) +
                   "; there is nothing to extract");
  }
  const TPackageLayout layout =
      ReadPackageLayout(location, all ? kMaxExtractedEntries : kEngineEntryCount);
  if (layout.Entries.empty()) throw EQxError(file + ": " + layout.Problem + "; nothing was written");
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) throw EQxError("Cannot create " + dir.string() + ": " + error.message());

  std::vector<std::string> names;
  for (size_t k = 0; k < layout.Entries.size(); ++k) names.push_back((dir / EntryFileName(k)).string());
  ExtractPackage(file, location.HeaderOffset, names);
  for (size_t k = 0; k < names.size(); ++k) {
    const TPackageEntry& entry = layout.Entries[k];
    const auto written = std::filesystem::file_size(names[k], error);
    if (error || static_cast<int64_t>(written) != entry.Present) throw EQxError("Cannot write " + names[k]);
    const std::string cut =
        entry.Present < entry.Size ? " (cut short: the package stores " + std::to_string(entry.Size) + ")" : "";
    std::printf("%s: %" PRId64 " bytes%s\n", names[k].c_str(), entry.Present, cut.c_str());
  }
  if (const int64_t skipped = layout.UnwalkedEntries(); skipped > 0) {
    std::fprintf(stderr,
                 "qxscene extract: %s: %" PRId64 " further entries (%zu to %d) not written: %s\n", file.c_str(),
                 skipped, layout.Entries.size(), layout.EntryCount - 1,
                 all ? "--all writes at most 4096" : "the engine reads entries 0 to 9 only; --all writes up to 4096");
  }
  if (!layout.Problem.empty()) {
    std::fprintf(stderr, "qxscene extract: %s: %s\n", file.c_str(), layout.Problem.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

const TCommand ExtractCommand = {"extract", "write the entries of a scene file's or a program's package to files",
                                 Usage, &kOptions, Run};

}  // namespace qx::tool
