#pragma once
// Where qxscene finds what it serves and packs onto when it is not told:
// the files the package installs under its prefix. The prefix is the one
// qxscene itself is installed in (<prefix>/bin/qxscene), so that a moved
// or relocated installation still finds its own files; when qxscene does
// not sit in such a folder (a build folder), the prefix chosen when it was
// configured.

#include <filesystem>
#include <optional>

namespace qx::tool {

struct TInstalledFiles {
  std::filesystem::path StudioSite;   // the studio's page and WebAssembly engine
  std::filesystem::path ScrEngine;    // the bare Windows engine
  std::filesystem::path LinuxEngine;  // the bare Linux engine
  std::filesystem::path Scenes;       // the demo scenes
};

// The relative folders of an installation (GNU installation directories).
struct TInstallLayout {
  std::filesystem::path BinDir = "bin";
  std::filesystem::path DataDir = "share";
  std::filesystem::path LibExecDir = "libexec";
};

// The files of an installation under prefix.
TInstalledFiles InstalledFilesUnder(const std::filesystem::path& prefix, const TInstallLayout& layout);

// The prefix of a program installed as <prefix>/<BinDir>/<name>; nothing
// when the program's folder is not the layout's BinDir, or BinDir is absolute.
std::optional<std::filesystem::path> PrefixOfProgram(const std::filesystem::path& program,
                                                     const TInstallLayout& layout);

// The prefix to look in: the program's own when it holds our data folder,
// else configuredPrefix.
std::filesystem::path ChooseInstallPrefix(const std::filesystem::path& program,
                                          const std::filesystem::path& configuredPrefix,
                                          const TInstallLayout& layout);

// The installed files for this process, from its own executable and the
// layout and prefix it was configured with.
TInstalledFiles FindInstalledFiles();

}  // namespace qx::tool
