#include "uSceneFile.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>

#include "common/uErrors.h"
#include "scene/uCommonConst.h"
#include "scene/uProjectExtractor.h"

namespace qx::tool {

void TStderrMessageBox::Show(const std::string& title, const std::string& text, TMessageIcon) {
  std::string shown = text;
  for (size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at)) shown.replace(at, 2, ": ");
  std::fprintf(stderr, "%s: %s\n", title.c_str(), shown.c_str());
}

TScratchDir::TScratchDir() {
  std::random_device entropy;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("qxscene-" + std::to_string(entropy()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, error);
      Path_ = candidate;
      return;
    }
  }
  throw EQxError("cannot create a scratch directory in " + base.string());
}

TScratchDir::~TScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(Path_, ignored);
}

namespace {

int64_t FileSizeOf(const std::string& fileName) {
  std::error_code error;
  const auto size = std::filesystem::file_size(fileName, error);
  if (error) throw EQxError("cannot read " + fileName + ": " + error.message());
  return static_cast<int64_t>(size);
}

bool StartsWithSignature(const std::string& fileName) {
  std::ifstream file(fileName, std::ios::binary);
  if (!file) throw EQxError("cannot open " + fileName);
  char head[ProjectSignature.size()] = {};
  file.read(head, sizeof head);
  return file.gcount() == static_cast<std::streamsize>(sizeof head) &&
         std::string_view(head, sizeof head) == ProjectSignature;
}

bool ReadInt32At(std::ifstream& file, int64_t offset, int32_t& value) {
  uint8_t bytes[4];
  file.clear();
  file.seekg(offset);
  if (!file.read(reinterpret_cast<char*>(bytes), 4)) return false;
  value = static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                               uint32_t{bytes[3]} << 24);
  return true;
}

}  // namespace

TSceneFileKind DetectSceneFile(const std::string& fileName) {
  if (!std::filesystem::is_regular_file(fileName)) throw EQxError(fileName + ": no such file");
  if (StartsWithSignature(fileName)) return TSceneFileKind::ProjectFile;
  int32_t headerOffset = 0, entryCount = 0;
  if (FindPackage(fileName, headerOffset, entryCount)) return TSceneFileKind::PackedProgram;
  throw EQxError(fileName + " is neither a project file (it does not begin with \"" + std::string(ProjectSignature) +
                 "\") nor a program with a scene package");
}

TPackageLayout ReadPackageLayout(const std::string& fileName) {
  TPackageLayout layout;
  if (!FindPackage(fileName, layout.HeaderOffset, layout.EntryCount)) {
    throw EQxError(fileName + " holds no scene package");
  }
  layout.MarkerOffset = layout.HeaderOffset - static_cast<int64_t>(kPackageMarkerLength);
  const int64_t fileSize = FileSizeOf(fileName);
  std::ifstream file(fileName, std::ios::binary);
  int64_t position = int64_t{layout.HeaderOffset} + 4;
  for (int32_t k = 0; k < layout.EntryCount; ++k) {
    TPackageEntry entry;
    if (!ReadInt32At(file, position, entry.Size)) {
      layout.Problem = "the package stores " + std::to_string(layout.EntryCount) + " entries, but the file ends after " +
                       std::to_string(k);
      break;
    }
    if (entry.Size < 0) {
      layout.Problem = "entry " + std::to_string(k) + " has a negative size (" + std::to_string(entry.Size) + ")";
      break;
    }
    entry.Offset = position + 4;
    entry.Present = std::min<int64_t>(entry.Size, fileSize - entry.Offset);
    layout.Entries.push_back(entry);
    if (entry.Present < entry.Size) {
      layout.Problem = "entry " + std::to_string(k) + " is cut short: " + std::to_string(entry.Present) + " of " +
                       std::to_string(entry.Size) + " bytes are in the file";
      break;
    }
    position = entry.Offset + entry.Size;
  }
  return layout;
}

TLoadedScene LoadScene(const std::string& fileName, IMessageBox& messageBox) {
  TLoadedScene scene;
  scene.Kind = DetectSceneFile(fileName);
  scene.FileSize = FileSizeOf(fileName);
  scene.Project = std::make_unique<TProject>(messageBox);
  if (scene.Kind == TSceneFileKind::ProjectFile) {
    if (!scene.Project->LoadFromFile(fileName)) throw EQxError(fileName + ": the engine cannot load this project file");
    return scene;
  }
  scene.Package = ReadPackageLayout(fileName);
  if (scene.Package.Entries.empty()) {
    throw EQxError(fileName + ": the scene package holds no project file" +
                   (scene.Package.Problem.empty() ? "" : " (" + scene.Package.Problem + ")"));
  }
  const TScratchDir scratch;
  const std::string project = scratch.File("project.qxp");
  ExtractPackage(fileName, {project});
  if (!scene.Project->LoadFromFile(project)) {
    throw EQxError(fileName + ": the engine cannot load the project file in its package (entry 0)");
  }
  return scene;
}

std::string EntryFileName(size_t index) {
  if (index == 0) return "project.qxp";
  if (index == 1) return "entry1.bin";
  return "sound" + std::to_string(index) + ".wav";
}

}  // namespace qx::tool
