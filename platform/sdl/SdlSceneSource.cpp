// Finding the scene to run.
// Implements: the program's own path, telling a project file from a
// program carrying a package, finding that package once.
// Leaves out: reading the package and the project (the core does).

#include "SdlSceneSource.h"

#include <fcntl.h>
#include <sys/stat.h>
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

// A FIFO would block the first open until someone writes to it, and a
// device may never end: --scene takes regular files only. stat refuses
// them without opening anything; the open that follows cannot block
// (O_NONBLOCK) and fstat looks at the very file it opened, so a FIFO put
// in the file's place between the two is refused as well.
void ExpectRegularFile(const std::string& path) {
  const std::string refusal = path + " is not a regular file: --scene names a project file or a program carrying a scene";
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) throw EQxError("Cannot open " + path + ": " + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) throw EQxError(refusal);
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw EQxError("Cannot open " + path + ": " + std::strerror(errno));
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  close(fd);
  if (!regular) throw EQxError(refusal);
}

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
  if (!sceneFile.empty()) ExpectRegularFile(file);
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
