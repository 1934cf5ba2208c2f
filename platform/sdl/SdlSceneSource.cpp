// Finding the scene to run.
// Implements: the program's own path, refusing what is not a regular file;
// the core tells the file's kind (a project file, a scene file, a program
// carrying a package) and finds the package once.
// Leaves out: reading the package and the project (the core does).

#include "SdlSceneSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/uCommandLine.h"
#include "common/uErrors.h"

namespace qx::sdl {

namespace {

// A FIFO would block the first open until someone writes to it, and a
// device may never end: --scene takes regular files only. stat refuses
// them without opening anything; the open that follows cannot block
// (O_NONBLOCK) and fstat looks at the very file it opened, so a FIFO put
// in the file's place between the two is refused as well.
void ExpectRegularFile(const std::string& path) {
  const std::string refusal =
      path + " is not a regular file: --scene names a project file, a scene file or a program carrying a scene";
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) throw EQxError(CannotOpenMessage(path, errno));
  if (!S_ISREG(info.st_mode)) throw EQxError(refusal);
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw EQxError(CannotOpenMessage(path, errno));
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  close(fd);
  if (!regular) throw EQxError(refusal);
}

}  // namespace

std::string OwnProgramPath() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) throw EQxError(std::string("Cannot find the program's own file (/proc/self/exe): ") + std::strerror(errno));
  return std::string(buffer.data(), static_cast<size_t>(length));
}

TSceneSource ResolveScene(const std::string& programPath, const std::string& sceneFile) {
  if (sceneFile.empty()) {
    TSceneSource scene = FindScenePackage(programPath);
    if (scene.Kind != TSceneSource::TKind::None) return scene;
    throw EQxError(programPath + " carries no scene: append one with 'qxscene pack', or name one with --scene FILE");
  }
  ExpectRegularFile(sceneFile);
  TSceneSource scene = ClassifySceneFile(sceneFile);
  if (scene.Kind != TSceneSource::TKind::None) return scene;
  if (access(sceneFile.c_str(), R_OK) != 0) throw EQxError(CannotOpenMessage(sceneFile, errno));
  throw EQxError(sceneFile + " holds no scene: it is neither a project file, a scene file nor a program carrying a "
                 "scene package");
}

}  // namespace qx::sdl
