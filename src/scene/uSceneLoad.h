#pragma once
// Reading a scene to show it, written once for the saver, the still preview
// and the configuration dialog: the scene file is looked at once
// (uSceneFileKind: the package found, or a bare project file), the temporary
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
#include "scene/uSceneFileKind.h"
#include "scene/uProjectExtractor.h"

namespace qx {

class ITempFiles;
class TProject;

// Writes the named entries of the source's package ("" reads past one); for
// a bare project, entries 2 and on are copies of its SoundFiles (entry 0 is
// read where it lies); no scene writes nothing. A stop request ends it early.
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
