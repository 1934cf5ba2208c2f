#include "scene/uSceneFileKind.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

#include "scene/uProjectExtractor.h"
#include "scene/uQXProject.h"
#include "scene/uSceneRecords.h"

namespace qx {

namespace {

// C stdio, as the package routines read: on Windows a file stream would
// bring the C++ library's locale machinery into the program.
bool StartsWithProjectSignature(const std::string& file) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
  if (!in) return false;
  char head[ProjectSignature.size()] = {};
  return std::fread(head, 1, sizeof head, in.get()) == sizeof head &&
         std::memcmp(head, ProjectSignature.data(), sizeof head) == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The folder part of a path, with its separator, or "" for a bare name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

TSceneSource FindScenePackage(const std::string& file) {
  TSceneSource source;
  source.File = file;
  if (FindPackage(file, source.HeaderOffset, source.EntryCount)) source.Kind = TSceneSource::TKind::Package;
  return source;
}

TSceneSource BareProjectSource(const std::string& file) {
  TSceneSource source;
  source.Kind = TSceneSource::TKind::BareProject;
  source.File = file;
  source.EntryCount = 1;
  return source;
}

TSceneSource ClassifySceneFile(const std::string& file) {
  if (StartsWithProjectSignature(file)) return BareProjectSource(file);
  return FindScenePackage(file);
}

TSceneFileKind SceneFileKindOf(const TSceneSource& source) {
  switch (source.Kind) {
    case TSceneSource::TKind::BareProject: return TSceneFileKind::ProjectFile;
    case TSceneSource::TKind::Package:
      return source.HeaderOffset == static_cast<int32_t>(kPackageMarkerLength) ? TSceneFileKind::SceneFile
                                                                               : TSceneFileKind::Program;
    case TSceneSource::TKind::None: break;
  }
  return TSceneFileKind::NoScene;
}

const char* SceneFileKindName(TSceneFileKind kind) {
  switch (kind) {
    case TSceneFileKind::ProjectFile: return "project file";
    case TSceneFileKind::SceneFile: return "scene file";
    case TSceneFileKind::Program: return "program with a scene package";
    case TSceneFileKind::NoScene: break;
  }
  return "no scene";
}

std::string SoundNameBeside(const std::string& slotName) {
  const size_t slash = slotName.find_last_of("/\\");
  std::string name = slash == std::string::npos ? slotName : slotName.substr(slash + 1);
  if (name == "." || name == "..") name.clear();
  return name;
}

TSceneSource SoundsBesideProject(const TSceneSource& bare, const TProject& project) {
  TSceneSource source = bare;
  const std::string folder = FolderOf(bare.File);
  bool found = false;
  source.SoundFiles.clear();
  for (int32_t slot = 0; slot < project.SoundCount(); ++slot) {
    const std::string name = SoundNameBeside(project.Sounds()[static_cast<size_t>(slot)].FileNameText());
    const std::string path = name.empty() ? std::string() : folder + name;
    const bool present = !path.empty() && IsRegularFile(path);
    source.SoundFiles.push_back(present ? path : std::string());
    found = found || present;
  }
  if (!found) return bare;
  source.EntryCount = static_cast<int32_t>(kPackageFirstSoundEntry + source.SoundFiles.size());
  return source;
}

}  // namespace qx
