#pragma once
// Reading a scene to show it, written once for the saver, the still preview
// and the configuration dialog: the scene file is looked at once (the
// package found, or the file taken as a bare project file), the temporary
// names are cleared, the entries extracted, the project loaded from entry
// 0's file, and that file deleted as soon as the project is in memory.
// Each caller keeps its own messages: the steps report to it, they show
// nothing themselves (the project's own load failure box aside).

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/uStopFlag.h"
#include "scene/uProjectExtractor.h"

namespace qx {

class ITempFiles;
class TProject;

// Where a scene comes from.
struct TSceneSource {
  enum class TKind {
    Package,      // a package appended to a program file, found at HeaderOffset
    BareProject,  // a project file on its own, loaded where it lies
    None,         // the file carries no scene (nothing is extracted)
  };
  TKind Kind = TKind::None;
  std::string File;
  int32_t HeaderOffset = 0;  // a package: the position just past its marker
  int32_t EntryCount = 0;    // a package: the count it claims; a bare project: 1
};

// Scans the file for its package once. Kind None when it carries none (or
// cannot be read).
TSceneSource FindScenePackage(const std::string& file);
// A project file given on its own: nothing is extracted for it, and its
// sizes are checked against the file's as it is read, so a huge file costs
// no memory or disk.
TSceneSource BareProjectSource(const std::string& file);

// Writes the named entries of the source's package ("" reads past one); a
// bare project or no scene writes nothing. A stop request ends it early.
// Each entry that could not be written is added to failures when given.
void ExtractSceneEntries(const TSceneSource& source, const std::vector<std::string>& targetNames,
                         const TStopFlag* stop = nullptr, std::vector<TEntryWriteFailure>* failures = nullptr);

// Why a file of the scene could not be written to the temporary directory,
// in the program's words: "not enough space in TMPDIR (<directory>) for
// <what>" for a full disk, "cannot write <what> to TMPDIR (<directory>):
// <the system's text>" otherwise. what: "the scene", "the scene's sounds".
std::string WriteFailureText(int error, const std::string& directory, const std::string& what);

enum class TSceneLoadResult {
  NotReplaceable,  // entry 0's name keeps a file this run cannot replace: nothing loaded
  LoadFailed,      // the project failed to load, after its own message
  Loaded,
};

// What a caller changes in the steps. Every member may be left empty.
struct TSceneLoadSteps {
  // How many of the target names are extracted now (the saver extracts its
  // sounds later, one by one); all are cleared.
  size_t EntriesExtracted = std::numeric_limits<size_t>::max();
  // Replaces ExtractSceneEntries (the dialog's tests put failures here).
  std::function<void(const TSceneSource&, const std::vector<std::string>&)> Extract;
  // After the extraction, before the load, with the cleared names; failure
  // is the extraction's error, or "The file <name> cannot be replaced" when
  // entry 0's name keeps a file. The load follows unless that name kept
  // one.
  std::function<void(const std::vector<std::string>& targetNames, const std::exception* failure)> Extracted;
  // Replaces TProject::LoadFromFile.
  std::function<bool(TProject&, const std::string& fileName)> Load;
};

// The steps in order. targetNames[0] is the name of entry 0, the project;
// a name that keeps a file this run cannot replace is blanked. Entry 0's
// file is deleted once the load returns, and also when it raises (errors of
// the load and of the hooks pass through). When the project's file cannot
// be written (a full disk), the Extracted step is told and EQxError is
// raised with WriteFailureText instead of loading a file that is not there
// (only where steps.Extract is left empty: a caller's own extraction
// reports its failures by raising).
TSceneLoadResult ExtractAndLoad(const TSceneSource& source, ITempFiles& tempFiles,
                                std::vector<std::string>& targetNames, TProject& project,
                                const TSceneLoadSteps& steps = {});

}  // namespace qx
