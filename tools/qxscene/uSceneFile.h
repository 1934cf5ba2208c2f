#pragma once
// Opening what qxscene is given: a project file or a program file with a
// scene package appended. The scene is always loaded through the engine's
// own loader, so the tool sees exactly what the saver would.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/uMessageBox.h"
#include "scene/uQXProject.h"

namespace qx::tool {

// Shows the engine's messages on stderr ("Error: File: ...").
class TStderrMessageBox : public IMessageBox {
 public:
  void Show(const std::string& title, const std::string& text, TMessageIcon icon) override;
};

// A fresh private directory, removed with its contents when the object goes.
class TScratchDir {
 public:
  TScratchDir();
  ~TScratchDir();
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;
  std::string File(const std::string& name) const { return (Path_ / name).string(); }

 private:
  std::filesystem::path Path_;
};

struct TPackageEntry {
  int64_t Offset = 0;  // of the entry's bytes, in the file
  int32_t Size = 0;    // as stored
  int64_t Present = 0; // bytes of it before the end of the file
};

// The package of a program file, walked entry by entry.
struct TPackageLayout {
  int64_t MarkerOffset = 0;  // where the stored marker begins
  int32_t HeaderOffset = 0;  // just past the marker: the entry count
  int32_t EntryCount = 0;    // as stored
  std::vector<TPackageEntry> Entries;  // those the file reaches, at most EntryCount
  std::string Problem;       // empty, or what stopped the walk early
};

enum class TSceneFileKind { ProjectFile, PackedProgram };

// Tells the two apart by the project signature and the package marker;
// raises EQxError naming the file when it is neither or cannot be read.
TSceneFileKind DetectSceneFile(const std::string& fileName);

// Raises EQxError when the file holds no package.
TPackageLayout ReadPackageLayout(const std::string& fileName);

// The scene of a project file or a packed program, loaded by TProject.
// Raises EQxError (the loader's own message has gone to the message box).
struct TLoadedScene {
  TSceneFileKind Kind = TSceneFileKind::ProjectFile;
  int64_t FileSize = 0;
  TPackageLayout Package;  // for a packed program
  std::unique_ptr<TProject> Project;
};
TLoadedScene LoadScene(const std::string& fileName, IMessageBox& messageBox);

// The names `qxscene extract` gives the entries: project.qxp, entry1.bin,
// sound2.wav, sound3.wav, ...
std::string EntryFileName(size_t index);

}  // namespace qx::tool
