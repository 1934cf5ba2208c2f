#include "scene/uSceneLoad.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "common/uErrors.h"
#include "common/uTempFiles.h"
#include "scene/uProjectExtractor.h"
#include "scene/uQXProject.h"

namespace qx {

namespace {

// Deletes entry 0's file however the load ends.
class TProjectFileDeletion {
 public:
  TProjectFileDeletion(ITempFiles& tempFiles, std::string name) : TempFiles_(tempFiles), Name_(std::move(name)) {}
  ~TProjectFileDeletion() {
    if (!Name_.empty()) TempFiles_.Delete(Name_);
  }
  TProjectFileDeletion(const TProjectFileDeletion&) = delete;
  TProjectFileDeletion& operator=(const TProjectFileDeletion&) = delete;

 private:
  ITempFiles& TempFiles_;
  std::string Name_;
};

}  // namespace

void ExtractSceneEntries(const TSceneSource& source, const std::vector<std::string>& targetNames,
                         const TStopFlag* stop, std::vector<TEntryWriteFailure>* failures) {
  if (source.Kind == TSceneSource::TKind::BareProject) {
    const size_t end = std::min(targetNames.size(), kPackageFirstSoundEntry + source.SoundFiles.size());
    for (size_t k = kPackageFirstSoundEntry; k < end; ++k) {
      if (stop && stop->Requested()) return;
      const std::string& sound = source.SoundFiles[k - kPackageFirstSoundEntry];
      if (!targetNames[k].empty() && !sound.empty()) ExtractWholeFile(sound, targetNames[k], stop);
    }
    return;
  }
  if (source.Kind != TSceneSource::TKind::Package) return;
  ExtractPackage(source.File, source.HeaderOffset, targetNames, stop, failures);
}

std::string WriteFailureText(int error, const std::string& directory, const std::string& what) {
  std::string shown = directory;
  while (shown.size() > 1 && (shown.back() == '/' || shown.back() == '\\')) shown.pop_back();
#ifdef EDQUOT
  if (error == EDQUOT) error = ENOSPC;
#endif
  if (error == ENOSPC) return "not enough space in TMPDIR (" + shown + ") for " + what;
  return "cannot write " + what + " to TMPDIR (" + shown + "): " + std::generic_category().message(error);
}

TSceneLoadResult ExtractAndLoad(const TSceneSource& source, ITempFiles& tempFiles,
                                std::vector<std::string>& targetNames, TProject& project,
                                const TSceneLoadSteps& steps) {
  const bool bare = source.Kind == TSceneSource::TKind::BareProject;
  const std::string projectName = targetNames.empty() ? std::string() : targetNames[0];
  TProjectFileDeletion deletion(tempFiles, projectName);
  ClearExtractionTargets(tempFiles, targetNames);

  // A bare project is read where it lies: its temporary name is not needed.
  const bool replaceable = bare || (!targetNames.empty() && !targetNames[0].empty());
  std::optional<EQxError> failure;
  bool projectUnwritten = false;
  if (!replaceable) {
    failure.emplace("The file " + projectName + " cannot be replaced");
  } else {
    try {
      std::vector<std::string> extracted = targetNames;
      if (extracted.size() > steps.EntriesExtracted) extracted.resize(steps.EntriesExtracted);
      if (steps.Extract) {
        steps.Extract(source, extracted);
      } else {
        std::vector<TEntryWriteFailure> writeFailures;
        ExtractSceneEntries(source, extracted, nullptr, &writeFailures);
        for (const TEntryWriteFailure& written : writeFailures) {
          if (written.Entry != 0) continue;
          projectUnwritten = true;
          failure.emplace(WriteFailureText(written.Error, tempFiles.Directory(), "the scene"));
        }
      }
    } catch (const std::exception& error) {
      failure.emplace(error.what());
    }
  }
  if (steps.Extracted) steps.Extracted(targetNames, failure ? &*failure : nullptr);
  if (!replaceable) return TSceneLoadResult::NotReplaceable;
  if (projectUnwritten) throw *failure;

  const std::string fileName = bare ? source.File : projectName;
  const bool loaded = steps.Load ? steps.Load(project, fileName) : project.LoadFromFile(fileName);
  return loaded ? TSceneLoadResult::Loaded : TSceneLoadResult::LoadFailed;
}

}  // namespace qx
