// Finding the scene to run.
// Implements: the program's own path, telling a project file from a
// program carrying a package, finding that package once.
// Leaves out: reading the package and the project (the core does).

#include "SdlSceneSource.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "common/uErrors.h"
#include "scene/uSceneRecords.h"

namespace qx::sdl {

namespace {

bool StartsWithProjectSignature(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EQxError("Cannot open " + path + ": " + std::strerror(errno));
  char head[ProjectSignature.size()] = {};
  in.read(head, sizeof head);
  return in.gcount() == static_cast<std::streamsize>(sizeof head) &&
         std::memcmp(head, ProjectSignature.data(), sizeof head) == 0;
}

}  // namespace

std::string OwnProgramPath() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) throw EQxError(std::string("Cannot find the program's own file (/proc/self/exe): ") + std::strerror(errno));
  return std::string(buffer.data(), static_cast<size_t>(length));
}

TSceneSource ResolveScene(const std::string& programPath, const std::string& sceneFile) {
  const std::string& file = sceneFile.empty() ? programPath : sceneFile;
  if (!sceneFile.empty() && StartsWithProjectSignature(file)) return BareProjectSource(file);
  TSceneSource scene = FindScenePackage(file);
  if (scene.Kind == TSceneSource::TKind::Package) return scene;
  if (sceneFile.empty()) {
    throw EQxError(file + " carries no scene: append one with 'qxscene pack', or name one with --scene FILE");
  }
  if (access(file.c_str(), R_OK) != 0) throw EQxError("Cannot open " + file + ": " + std::strerror(errno));
  throw EQxError(file + " holds no scene: it is neither a project file nor a program carrying a scene package");
}

}  // namespace qx::sdl
