// Clean-up after runs that were killed.
// Implements: a run directory's name with its owner's PID and start time,
// the liveness check against /proc, the removal through directory file
// descriptors (openat, fstatat and unlinkat, never following a link).
// Leaves out: making the directory (SdlTempDir).

#include "SdlEndedRuns.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <string_view>

namespace qx::sdl {

namespace {

constexpr std::string_view kRunPrefix = "quellmoor-";
// mkdtemp's six characters after the last '-'.
constexpr size_t kUniqueLength = 6;

template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

struct TRunOwner {
  pid_t Pid;
  uint64_t StartTime;
};

// quellmoor-<pid>-<start>-XXXXXX; anything else is no run's.
std::optional<TRunOwner> OwnerOfName(std::string_view name) {
  if (!name.starts_with(kRunPrefix)) return std::nullopt;
  name.remove_prefix(kRunPrefix.size());
  const size_t first = name.find('-');
  if (first == std::string_view::npos) return std::nullopt;
  const size_t second = name.find('-', first + 1);
  if (second == std::string_view::npos || name.size() - second - 1 != kUniqueLength) return std::nullopt;
  const auto pid = ParseNumber<pid_t>(name.substr(0, first));
  const auto start = ParseNumber<uint64_t>(name.substr(first + 1, second - first - 1));
  if (!pid || !start || *pid <= 0) return std::nullopt;
  return TRunOwner{*pid, *start};
}

bool RunIsAlive(const TRunOwner& owner) {
  const auto start = ProcessStartTime(owner.Pid);
  return start && *start == owner.StartTime;
}

// Removes the files and links directly inside the directory (unlinkat
// removes a link itself, never what it points to), then the directory; a
// subdirectory inside is no file of ours and keeps it all in place.
void RemoveRunDirectory(int parentFd, const char* name, const struct stat& seen) {
  const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  // The same directory as the one looked at, not one put in its place since.
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino ||
      opened.st_uid != geteuid()) {
    close(fd);
    return;
  }
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string_view entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    struct stat info {};
    if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // An empty subdirectory (where a client library kept nothing) goes
    // too; one holding anything stays, and keeps the run's directory.
    unlinkat(fd, entry->d_name, S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0);
  }
  closedir(dir);
  unlinkat(parentFd, name, AT_REMOVEDIR);
}

}  // namespace

std::optional<uint64_t> ProcessStartTime(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in) return std::nullopt;
  const std::string stat((std::istreambuf_iterator<char>(in)), {});
  // pid (comm) state ...: comm may hold spaces and parentheses, so the
  // fields are counted from the last ')'; the start time is field 22.
  const size_t commEnd = stat.rfind(')');
  if (commEnd == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(stat).substr(commEnd + 1);
  for (int field = 3; field <= 22; ++field) {
    const size_t begin = rest.find_first_not_of(' ');
    if (begin == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(begin);
    const size_t end = std::min(rest.find(' '), rest.size());
    if (field == 22) return ParseNumber<uint64_t>(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  return std::nullopt;
}

std::string OwnRunDirectoryPrefix() {
  const pid_t pid = getpid();
  return std::string(kRunPrefix) + std::to_string(pid) + "-" + std::to_string(ProcessStartTime(pid).value_or(0)) + "-";
}

void RemoveDirectoriesOfEndedRuns(const std::string& parent) {
  // Without /proc every run would look ended, live ones too: remove nothing.
  if (!ProcessStartTime(getpid())) return;
  const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return;
  DIR* dir = fdopendir(parentFd);
  if (!dir) {
    close(parentFd);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    const auto owner = OwnerOfName(entry->d_name);
    if (!owner || RunIsAlive(*owner)) continue;
    struct stat info {};
    if (fstatat(parentFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) continue;
    RemoveRunDirectory(parentFd, entry->d_name, info);
  }
  closedir(dir);
}

}  // namespace qx::sdl
