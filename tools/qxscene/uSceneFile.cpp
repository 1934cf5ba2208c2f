#include "uSceneFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/uErrors.h"
#include "common/uLittleEndian.h"
#include "scene/uSceneRecords.h"
#include "common/uTempFiles.h"
#include "scene/uProjectExtractor.h"
#include "scene/uSceneLoad.h"
#include "uScratchDir.h"

namespace qx::tool {

namespace {

int64_t FileSizeOf(const std::string& fileName) {
  std::error_code error;
  const auto size = std::filesystem::file_size(fileName, error);
  if (error) throw EQxError("Cannot read " + fileName + ": " + error.message());
  return static_cast<int64_t>(size);
}

// The scratch folder of one load: the names ExtractAndLoad clears and deletes lie in it.
class TScratchTempFiles : public ITempFiles {
 public:
  explicit TScratchTempFiles(const TScratchDir& dir) : Dir_(dir) {}
  std::string Directory() override { return Dir_.Path().string() + "/"; }
  bool Exists(const std::string& path) override { return std::filesystem::is_regular_file(path); }
  void Delete(const std::string& path) override {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }

 private:
  const TScratchDir& Dir_;
};

bool ReadInt32At(std::ifstream& file, int64_t offset, int32_t& value) {
  uint8_t bytes[4];
  file.clear();
  file.seekg(offset);
  if (!file.read(reinterpret_cast<char*>(bytes), 4)) return false;
  value = ReadLittleEndianInt32(bytes);
  return true;
}

}  // namespace

TSceneSource LocateSceneFile(const std::string& fileName) {
  std::error_code error;
  const auto status = std::filesystem::status(fileName, error);
  if (!std::filesystem::exists(status)) throw EQxError("Cannot open " + fileName + ": No such file or directory");
  // A device or a FIFO would never end or never start.
  if (!std::filesystem::is_regular_file(status)) throw EQxError(fileName + ": not a regular file");
  FileSizeOf(fileName);  // an unreadable file is named with the system's reason
  const TSceneSource source = ClassifySceneFile(fileName);
  if (source.Kind == TSceneSource::TKind::None) {
    if (!std::ifstream(fileName, std::ios::binary)) throw EQxError("Cannot open " + fileName);
    throw EQxError(fileName + " is neither a project file (it does not begin with \"" +
                   std::string(ProjectSignature) + "\"), a scene file nor a program with a scene package");
  }
  return source;
}

int64_t SceneFileSize(const std::string& fileName) { return FileSizeOf(fileName); }

TPackageLayout ReadPackageLayout(const TSceneSource& source, int32_t maxEntries) {
  const std::string& fileName = source.File;
  TPackageLayout layout;
  layout.HeaderOffset = source.HeaderOffset;
  layout.EntryCount = source.EntryCount;
  layout.MarkerOffset = layout.HeaderOffset - static_cast<int64_t>(kPackageMarkerLength);
  if (layout.EntryCount < 0) {
    layout.Problem = "the package stores an entry count of " + std::to_string(layout.EntryCount);
    return layout;
  }
  const int64_t fileSize = FileSizeOf(fileName);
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
  const TSceneSource source = LocateSceneFile(fileName);
  scene.Kind = SceneFileKindOf(source);
  scene.FileSize = FileSizeOf(fileName);
  const TScratchDir scratch;
  TScratchTempFiles tempFiles(scratch);
  const std::string project = scratch.File("project.qxp");
  std::vector<std::string> targetNames = {project};
  if (scene.Kind == TSceneFileKind::ProjectFile) {
    scene.Project = std::make_unique<TProject>(messageBox);
    if (ExtractAndLoad(source, tempFiles, targetNames, *scene.Project) != TSceneLoadResult::Loaded) {
      throw EQxError(fileName + ": the engine cannot load this project file");
    }
    return scene;
  }
  scene.Package = ReadPackageLayout(source, std::max(listedEntries, 1));
  if (scene.Package.Entries.empty()) {
    throw EQxError(fileName + ": the scene package holds no project file" +
                   (scene.Package.Problem.empty() ? "" : " (" + scene.Package.Problem + ")"));
  }
  // The engine's messages name the file it loads; that is the scratch copy,
  // which is gone by the time anyone reads them.
  scene.MessageBox =
      std::make_unique<TRenamingMessageBox>(messageBox, project, fileName + " (entry 0 of its scene package)");
  scene.Project = std::make_unique<TProject>(*scene.MessageBox);
  if (ExtractAndLoad(source, tempFiles, targetNames, *scene.Project) != TSceneLoadResult::Loaded) {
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
