// qxscene pack: a program file with a scene package appended, or the
// package alone as a scene file.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "common/uErrors.h"
#include "scene/uProjectExtractor.h"
#include "uCommands.h"
#include "scene/uPackageWriter.h"
#include "uSceneFile.h"

namespace qx::tool {

namespace {

// The options Run reads; their spellings, values and repeats.
const TOptionTable kOptions = {
    {.Name = "--out", .Alias = "-o", .ValueName = "FILE", .Help = "the program file to write"},
    {.Name = "--scene-file", .Help =
        "write the package alone, with no program in front: a\n"
        "scene file that the studio, qxscene and quellmoor --scene\n"
        "open with its sounds"},
};

// The --help text: what comes before the options, their rows from the table, what comes after.
std::string Usage() {
  return "usage: qxscene pack PROGRAM PROJECT.qxp [SOUND.wav ...] -o OUT\n"
         "       qxscene pack PROGRAM SCENE.qxs -o OUT\n"
         "       qxscene pack --scene-file PROJECT.qxp [SOUND.wav ...] -o OUT.qxs\n"
         "\n"
         "Copies PROGRAM to OUT and appends a scene package: entry 0 the project\n"
         "file, entry 1 an empty entry (the engine does not use it), then the sound\n"
         "files in the order of the project's sound slots. A scene file (.qxs), or\n"
         "a program carrying a scene, gives its whole package instead: the project\n"
         "and its sounds as they are. A PROGRAM that already carries a package is\n"
         "refused: the engine would find that one first.\n"
         "\n" +
         OptionsHelp(kOptions, 19);
}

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

// The program to pack onto, refused when it carries a package already.
TBytes ReadBareProgram(const std::string& program) {
  TBytes bytes = ReadFileBytes(program);
  int32_t headerOffset = 0, entryCount = 0;
  if (FindPackage(program, headerOffset, entryCount)) {
    throw EQxError(program + " already carries a scene package (marker at byte " +
                   std::to_string(headerOffset - static_cast<int32_t>(kPackageMarkerLength)) +
                   "); the engine takes the first one, so pack a program without a package");
  }
  return bytes;
}

// The entries of a project file and the sound files given with it.
std::vector<TBytes> ProjectEntries(const std::string& projectFile, const std::vector<std::string>& soundFiles) {
  TStderrMessageBox messageBox;
  TProject project(messageBox);
  if (!project.LoadFromFile(projectFile)) throw EQxError(projectFile + ": the engine cannot load this project file");
  std::vector<TBytes> entries;
  entries.push_back(ReadEntry(projectFile));
  entries.emplace_back();
  for (const std::string& sound : soundFiles) {
    entries.push_back(ReadEntry(sound));
    if (!LooksLikeWave(entries.back())) {
      std::fprintf(stderr, "qxscene pack: warning: %s is not a RIFF WAVE file\n", sound.c_str());
    }
  }
  if (soundFiles.size() != static_cast<size_t>(project.SoundCount())) {
    std::fprintf(stderr, "qxscene pack: warning: %zu sound files given, but %s uses %d sound slots\n",
                 soundFiles.size(), projectFile.c_str(), project.SoundCount());
  }
  return entries;
}

// The entries the engine reads from the package of a scene file or a
// program, once the engine has loaded its project; a damaged package is
// refused.
std::vector<TBytes> PackageEntries(const std::string& sceneFile) {
  TStderrMessageBox messageBox;
  const TLoadedScene scene = LoadScene(sceneFile, messageBox, kEngineEntryCount);
  if (!scene.Package.Problem.empty()) throw EQxError(sceneFile + ": " + scene.Package.Problem);
  std::ifstream in(sceneFile, std::ios::binary);
  std::vector<TBytes> entries;
  for (const TPackageEntry& entry : scene.Package.Entries) {
    TBytes bytes(static_cast<size_t>(entry.Size));
    in.seekg(entry.Offset);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), entry.Size)) throw EQxError("Cannot read " + sceneFile);
    entries.push_back(std::move(bytes));
  }
  return entries;
}

int Run(TArguments& arguments) {
  const bool sceneFileOnly = arguments.TakeFlag("--scene-file");
  const auto out = arguments.TakeValue("--out");
  const auto positionals = arguments.TakePositionals();
  const size_t sceneAt = sceneFileOnly ? 0 : 1;
  if (positionals.size() < sceneAt + 1) {
    throw EUsageError(sceneFileOnly ? "expected PROJECT.qxp, then any sound files"
                                    : "expected PROGRAM and PROJECT.qxp (or SCENE.qxs), then any sound files");
  }
  if (!out) throw EUsageError("the output file is missing (-o OUT)");
  const std::string& sceneFile = positionals[sceneAt];
  const std::vector<std::string> soundFiles(positionals.begin() + static_cast<long>(sceneAt) + 1, positionals.end());

  TBytes bytes = sceneFileOnly ? TBytes{} : ReadBareProgram(positionals[0]);
  const TSceneFileKind kind = SceneFileKindOf(LocateSceneFile(sceneFile));
  if (kind != TSceneFileKind::ProjectFile && !soundFiles.empty()) {
    throw EUsageError(sceneFile + " is a " + SceneFileKindName(kind) + ", which carries its own sounds: give no sound "
                      "files with it");
  }
  const std::vector<TBytes> entries =
      kind == TSceneFileKind::ProjectFile ? ProjectEntries(sceneFile, soundFiles) : PackageEntries(sceneFile);
  const TBytes package = SerializePackage(entries);
  if (bytes.size() + package.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw EQxError(*out + " would be larger than 2 GB, beyond what the engine can scan");
  }
  bytes.insert(bytes.end(), package.begin(), package.end());
  WriteFileBytes(*out, bytes);
  const size_t packageOffset = bytes.size() - package.size();
  int32_t headerOffset = 0, entryCount = 0;
  if (!FindPackage(*out, headerOffset, entryCount) ||
      static_cast<size_t>(headerOffset) != packageOffset + kPackageMarkerLength) {
    throw EQxError(*out + ": the package written at byte " + std::to_string(packageOffset) +
                   " is not the one the engine finds");
  }
  if (!sceneFileOnly) {
    std::error_code ignored;
    std::filesystem::permissions(*out, std::filesystem::status(positionals[0]).permissions(), ignored);
  }
  std::printf("wrote %s: %zu bytes, package of %zu entries at byte %zu\n", out->c_str(), bytes.size(), entries.size(),
              packageOffset);
  return 0;
}

}  // namespace

const TCommand PackCommand = {"pack", "append a scene (a project and its sounds, or a scene file) to a program",
                              Usage, &kOptions, Run};

}  // namespace qx::tool
