// qxscene pack: a program file with a scene package appended.

#include <cstdio>
#include <filesystem>
#include <limits>

#include "common/uErrors.h"
#include "scene/uProjectExtractor.h"
#include "uCommands.h"
#include "scene/uPackageWriter.h"
#include "uSceneFile.h"

namespace qx::tool {

namespace {

constexpr const char* kUsage =
    "usage: qxscene pack PROGRAM PROJECT.qxp [SOUND.wav ...] -o OUT\n"
    "\n"
    "Copies PROGRAM to OUT and appends a scene package: entry 0 the project\n"
    "file, entry 1 an empty entry (the engine does not use it), then the sound\n"
    "files in the order of the project's sound slots. A PROGRAM that already\n"
    "carries a package is refused: the engine would find that one first.\n"
    "\n"
    "  -o, --out FILE   the program file to write\n";

TBytes ReadEntry(const std::string& fileName) {
  TBytes bytes = ReadFileBytes(fileName);
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw EQxError(fileName + " is too large for a package entry (at most 2 GB)");
  }
  return bytes;
}

bool LooksLikeWave(const TBytes& bytes) {
  return bytes.size() >= 12 && std::equal(bytes.begin(), bytes.begin() + 4, "RIFF") &&
         std::equal(bytes.begin() + 8, bytes.begin() + 12, "WAVE");
}

int Run(TArguments& arguments) {
  const auto out = arguments.TakeValue("--out", "-o");
  const auto positionals = arguments.TakePositionals();
  if (positionals.size() < 2) throw EUsageError("expected PROGRAM and PROJECT.qxp, then any sound files");
  if (!out) throw EUsageError("the output file is missing (-o OUT)");
  const std::string& program = positionals[0];
  const std::string& projectFile = positionals[1];

  TBytes bytes = ReadFileBytes(program);
  int32_t headerOffset = 0, entryCount = 0;
  if (FindPackage(program, headerOffset, entryCount)) {
    throw EQxError(program + " already carries a scene package (marker at byte " +
                   std::to_string(headerOffset - static_cast<int32_t>(kPackageMarkerLength)) +
                   "); the engine takes the first one, so pack a program without a package");
  }
  TStderrMessageBox messageBox;
  TProject project(messageBox);
  if (!project.LoadFromFile(projectFile)) throw EQxError(projectFile + ": the engine cannot load this project file");

  std::vector<TBytes> entries;
  entries.push_back(ReadEntry(projectFile));
  entries.emplace_back();
  for (size_t i = 2; i < positionals.size(); ++i) {
    entries.push_back(ReadEntry(positionals[i]));
    if (!LooksLikeWave(entries.back())) {
      std::fprintf(stderr, "qxscene pack: warning: %s is not a RIFF WAVE file\n", positionals[i].c_str());
    }
  }
  const size_t sounds = positionals.size() - 2;
  if (sounds != static_cast<size_t>(project.SoundCount())) {
    std::fprintf(stderr, "qxscene pack: warning: %zu sound files given, but %s uses %d sound slots\n", sounds,
                 projectFile.c_str(), project.SoundCount());
  }
  const TBytes package = SerializePackage(entries);
  if (bytes.size() + package.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw EQxError(*out + " would be larger than 2 GB, beyond what the engine can scan");
  }
  bytes.insert(bytes.end(), package.begin(), package.end());
  WriteFileBytes(*out, bytes);
  const size_t packageOffset = bytes.size() - package.size();
  if (!FindPackage(*out, headerOffset, entryCount) ||
      static_cast<size_t>(headerOffset) != packageOffset + kPackageMarkerLength) {
    throw EQxError(*out + ": the package written at byte " + std::to_string(packageOffset) +
                   " is not the one the engine finds");
  }
  std::error_code ignored;
  std::filesystem::permissions(*out, std::filesystem::status(program).permissions(), ignored);
  std::printf("wrote %s: %zu bytes, package of %zu entries at byte %zu\n", out->c_str(), bytes.size(), entries.size(),
              packageOffset);
  return 0;
}

}  // namespace

const TCommand PackCommand = {"pack", "append a project file and its sounds to a program file", kUsage, Run};

}  // namespace qx::tool
