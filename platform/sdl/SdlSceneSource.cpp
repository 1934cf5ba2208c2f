// Finding the scene to run.
// Implements: the program's own path, telling a project file from a
// program carrying a package, packing a project file as a one-entry
// package in the temporary directory.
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

#include "SdlTempDir.h"
#include "common/uErrors.h"
#include "scene/uSceneRecords.h"
#include "scene/uProjectExtractor.h"

namespace qx::sdl {

namespace {

std::vector<char> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EQxError("Cannot open " + path + ": " + std::strerror(errno));
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) throw EQxError("Cannot read " + path);
  if (size > std::numeric_limits<int32_t>::max()) throw EQxError(path + " is too large for a scene (at most 2 GB)");
  in.seekg(0);
  std::vector<char> bytes(static_cast<size_t>(size));
  if (!in.read(bytes.data(), size)) throw EQxError("Cannot read " + path);
  return bytes;
}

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

void AppendInt32(std::vector<char>& out, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

// A package of one entry, the project file: the marker as stored, the
// entry count, the entry's size and bytes.
std::vector<char> PackageOfProject(const std::vector<char>& project) {
  std::vector<char> package;
  const auto marker = StoredPackageMarker();
  package.insert(package.end(), marker.begin(), marker.end());
  AppendInt32(package, 1);
  AppendInt32(package, static_cast<int32_t>(project.size()));
  package.insert(package.end(), project.begin(), project.end());
  return package;
}

}  // namespace

std::string OwnProgramPath() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) throw EQxError(std::string("Cannot find the program's own file (/proc/self/exe): ") + std::strerror(errno));
  return std::string(buffer.data(), static_cast<size_t>(length));
}

std::string ResolveSceneFile(const std::string& programPath, const std::string& sceneFile, TSdlTempDir& tempDir) {
  const std::string& file = sceneFile.empty() ? programPath : sceneFile;
  if (!sceneFile.empty()) ExpectRegularFile(file);
  if (!sceneFile.empty() && StartsWithProjectSignature(file)) {
    const std::vector<char> package = PackageOfProject(ReadWholeFile(file));
    return tempDir.CreatePackedScene(package.data(), package.size());
  }
  int32_t headerOffset = 0, entryCount = 0;
  if (FindPackage(file, headerOffset, entryCount)) return file;
  if (sceneFile.empty()) {
    throw EQxError(file + " carries no scene: append one with 'qxscene pack', or name one with --scene FILE");
  }
  if (access(file.c_str(), R_OK) != 0) throw EQxError("Cannot open " + file + ": " + std::strerror(errno));
  throw EQxError(file + " holds no scene: it is neither a project file nor a program carrying a scene package");
}

}  // namespace qx::sdl
