#include "uInstalledFiles.h"

#include <system_error>

namespace qx::tool {

namespace fs = std::filesystem;

namespace {

// The folder under the data directory that holds everything of ours.
constexpr const char* kDataFolder = "quellmoor";

}  // namespace

TInstalledFiles InstalledFilesUnder(const fs::path& prefix, const TInstallLayout& layout) {
  const fs::path data = prefix / layout.DataDir / kDataFolder;
  return {data / "studio", data / "quellmoor-engine.scr", prefix / layout.LibExecDir / kDataFolder / "quellmoor-engine",
          data / "scenes"};
}

std::optional<fs::path> PrefixOfProgram(const fs::path& program, const TInstallLayout& layout) {
  // An absolute BinDir says nothing about a prefix: the configured one holds.
  if (layout.BinDir.is_absolute()) return std::nullopt;
  // Walk up one folder per component of BinDir, each name matching.
  fs::path folder = program.parent_path();
  const fs::path bin = layout.BinDir.lexically_normal();
  for (auto part = bin.end(); part != bin.begin();) {
    --part;
    if (part->empty()) continue;  // the empty last element of a path ending in a separator
    if (folder.filename() != *part) return std::nullopt;
    folder = folder.parent_path();
  }
  if (folder.empty()) return std::nullopt;
  return folder;
}

fs::path ChooseInstallPrefix(const fs::path& program, const fs::path& configuredPrefix, const TInstallLayout& layout) {
  if (const std::optional<fs::path> own = PrefixOfProgram(program, layout)) {
    std::error_code error;
    if (fs::is_directory(*own / layout.DataDir / kDataFolder, error)) return *own;
  }
  return configuredPrefix;
}

TInstalledFiles FindInstalledFiles() {
  const TInstallLayout layout{QX_INSTALL_BINDIR, QX_INSTALL_DATADIR, QX_INSTALL_LIBEXECDIR};
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  const fs::path prefix = ChooseInstallPrefix(error ? fs::path() : program, QX_INSTALL_PREFIX, layout);
  return InstalledFilesUnder(prefix, layout);
}

}  // namespace qx::tool
