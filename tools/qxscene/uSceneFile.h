#pragma once
// Opening what qxscene is given: a project file, a scene file (the scene
// package alone) or a program file with a scene package appended. The scene is always loaded through the engine's
// own loader, so the tool sees exactly what the saver would.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/uMessageBox.h"
#include "scene/uQXProject.h"
#include "scene/uSceneFileKind.h"
#include "uToolMessageBox.h"

namespace qx::tool {

// The entries the engine reads: 0 the project file, 1 (read past), and one
// sound for each of the eight slots, 2 to 9. A package may claim millions
// more; the tool walks no further than it is asked to.
constexpr int32_t kEngineEntryCount = 10;

// The file told apart by the engine's own rule (ClassifySceneFile): a
// project file, a scene file or a program carrying a package. Raises
// EQxError naming the file when it holds none or cannot be read.
TSceneSource LocateSceneFile(const std::string& fileName);

// The file's size in bytes; raises EQxError naming the file.
int64_t SceneFileSize(const std::string& fileName);

struct TPackageEntry {
  int64_t Offset = 0;  // of the entry's bytes, in the file
  int32_t Size = 0;    // as stored
  int64_t Present = 0; // bytes of it before the end of the file
};

// The first entries of a package, walked entry by entry.
struct TPackageLayout {
  int64_t MarkerOffset = 0;  // where the stored marker begins
  int32_t HeaderOffset = 0;  // just past the marker: the entry count
  int32_t EntryCount = 0;    // as stored
  std::vector<TPackageEntry> Entries;  // those walked: at most the limit asked for and EntryCount
  std::string Problem;       // empty, or what stopped the walk early

  // Entries the package claims beyond those walked, when nothing stopped the walk.
  int64_t UnwalkedEntries() const {
    return Problem.empty() ? std::max<int64_t>(int64_t{EntryCount} - static_cast<int64_t>(Entries.size()), 0) : 0;
  }
};

// Walks the sizes of at most maxEntries entries of the package the source
// found (a scene file's or a packed program's).
TPackageLayout ReadPackageLayout(const TSceneSource& source, int32_t maxEntries);

// The scene of a project file, a scene file or a packed program, loaded
// through the engine's ExtractAndLoad. Raises EQxError (the loader's own
// message has gone to the message box, naming the file and its entry 0 for
// a package).
struct TLoadedScene {
  TSceneFileKind Kind = TSceneFileKind::ProjectFile;
  int64_t FileSize = 0;
  TPackageLayout Package;  // for a package: at most listedEntries entries
  std::unique_ptr<IMessageBox> MessageBox;  // the project's, for a packed program
  std::unique_ptr<TProject> Project;
};
TLoadedScene LoadScene(const std::string& fileName, IMessageBox& messageBox, int32_t listedEntries = 1);

// The names `qxscene extract` gives the entries: project.qxp, entry1.bin,
// sound2.wav, sound3.wav, ...
std::string EntryFileName(size_t index);

}  // namespace qx::tool
