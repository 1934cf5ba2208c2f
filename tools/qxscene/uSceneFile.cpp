#include "uSceneFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/uErrors.h"
#include "common/uLittleEndian.h"
#include "scene/uSceneRecords.h"
#include "scene/uProjectExtractor.h"
#include "uScratchDir.h"

namespace qx::tool {

namespace {

int64_t FileSizeOf(const std::string& fileName) {
  std::error_code error;
  const auto size = std::filesystem::file_size(fileName, error);
  if (error) throw EQxError("Cannot read " + fileName + ": " + error.message());
  return static_cast<int64_t>(size);
}

bool StartsWithSignature(const std::string& fileName) {
  std::ifstream file(fileName, std::ios::binary);
  if (!file) throw EQxError("Cannot open " + fileName);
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
  value = ReadLittleEndianInt32(bytes);
  return true;
}

}  // namespace

TSceneFileLocation LocateSceneFile(const std::string& fileName) {
  std::error_code error;
  const auto status = std::filesystem::status(fileName, error);
  if (!std::filesystem::exists(status)) throw EQxError("Cannot open " + fileName + ": No such file or directory");
  // A device or a FIFO would never end or never start.
  if (!std::filesystem::is_regular_file(status)) throw EQxError(fileName + ": not a regular file");
  TSceneFileLocation location;
  location.FileSize = FileSizeOf(fileName);
  if (StartsWithSignature(fileName)) return location;
  if (!FindPackage(fileName, location.HeaderOffset, location.EntryCount)) {
    throw EQxError(fileName + " is neither a project file (it does not begin with \"" +
                   std::string(ProjectSignature) + "\") nor a program with a scene package");
  }
  location.Kind = TSceneFileKind::PackedProgram;
  return location;
}

TPackageLayout ReadPackageLayout(const std::string& fileName, const TSceneFileLocation& location, int32_t maxEntries) {
  TPackageLayout layout;
  layout.HeaderOffset = location.HeaderOffset;
  layout.EntryCount = location.EntryCount;
  layout.MarkerOffset = layout.HeaderOffset - static_cast<int64_t>(kPackageMarkerLength);
  if (layout.EntryCount < 0) {
    layout.Problem = "the package stores an entry count of " + std::to_string(layout.EntryCount);
    return layout;
  }
  const int64_t fileSize = location.FileSize;
  std::ifstream file(fileName, std::ios::binary);
  int64_t position = int64_t{layout.HeaderOffset} + 4;
  const int32_t walked = std::min(layout.EntryCount, std::max(maxEntries, 0));
  for (int32_t k = 0; k < walked; ++k) {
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
    entry.Present = std::clamp<int64_t>(fileSize - entry.Offset, 0, entry.Size);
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

TLoadedScene LoadScene(const std::string& fileName, IMessageBox& messageBox, int32_t listedEntries) {
  TLoadedScene scene;
  const TSceneFileLocation location = LocateSceneFile(fileName);
  scene.Kind = location.Kind;
  scene.FileSize = location.FileSize;
  if (scene.Kind == TSceneFileKind::ProjectFile) {
    scene.Project = std::make_unique<TProject>(messageBox);
    if (!scene.Project->LoadFromFile(fileName)) throw EQxError(fileName + ": the engine cannot load this project file");
    return scene;
  }
  scene.Package = ReadPackageLayout(fileName, location, std::max(listedEntries, 1));
  if (scene.Package.Entries.empty()) {
    throw EQxError(fileName + ": the scene package holds no project file" +
                   (scene.Package.Problem.empty() ? "" : " (" + scene.Package.Problem + ")"));
  }
  // The engine's messages name the file it loads; that is the scratch copy,
  // which is gone by the time anyone reads them.
  const TScratchDir scratch;
  const std::string project = scratch.File("project.qxp");
  scene.MessageBox =
      std::make_unique<TRenamingMessageBox>(messageBox, project, fileName + " (entry 0 of its scene package)");
  scene.Project = std::make_unique<TProject>(*scene.MessageBox);
  ExtractPackage(fileName, location.HeaderOffset, {project});
  if (!scene.Project->LoadFromFile(project)) throw EQxError(fileName + ": the engine cannot load the project file in its package (entry 0)");
  return scene;
}

std::string EntryFileName(size_t index) {
  if (index == 0) return "project.qxp";
  if (index == 1) return "entry1.bin";
  return "sound" + std::to_string(index) + ".wav";
}

}  // namespace qx::tool
