// The stored form of the package marker must never be part of a built
// program or library: the engine scans its own file for it and would take
// any such copy for the package.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/TestSupport.h"
#include "scene/uProjectExtractor.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

bool IsExecutableOrArchive(const fs::directory_entry& entry) {
  const fs::path& path = entry.path();
  if (path.extension() == ".a" || path.extension() == ".exe") return true;
  std::error_code error;
  const fs::perms perms = entry.status(error).permissions();
  if (error) return false;
  return (perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none;
}

// Whether the file holds the stored marker. A file that cannot be read (being
// written or removed by a build that runs meanwhile) counts as clean.
bool HoldsStoredMarker(const fs::path& path) {
  const auto stored = StoredPackageMarker();
  const std::string marker(stored.begin(), stored.end());
  std::ifstream in(path, std::ios::binary);
  std::string buffer(marker.size() - 1 + (1 << 20), '\0');
  size_t kept = 0;
  while (in) {
    in.read(buffer.data() + kept, static_cast<std::streamsize>(buffer.size() - kept));
    const size_t filled = kept + static_cast<size_t>(in.gcount());
    const std::string_view read(buffer.data(), filled);
    if (read.find(marker) != std::string_view::npos) return true;
    kept = std::min(filled, marker.size() - 1);
    std::copy(read.end() - static_cast<ptrdiff_t>(kept), read.end(), buffer.begin());
  }
  return false;
}

struct TScan {
  std::vector<std::string> Scanned;  // file names
  std::vector<std::string> Holders;  // paths
  std::error_code Error;
};

TScan ScanBuildTree(const fs::path& root) {
  TScan scan;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, scan.Error);
  for (; !scan.Error && it != fs::recursive_directory_iterator(); it.increment(scan.Error)) {
    const fs::directory_entry& entry = *it;
    std::error_code typeError;
    // CTest's own logs and scratch files live under Testing/; CPack stages
    // the installed files under _CPack_Packages/.
    const fs::path name = entry.path().filename();
    if ((name == "Testing" || name == "_CPack_Packages") && entry.is_directory(typeError)) {
      it.disable_recursion_pending();
      continue;
    }
    // The hack that is installed carries the demo lake on purpose.
    if (entry.path() == root / "install-files" / "quellmoor") continue;
    if (!entry.is_regular_file(typeError) || typeError || !IsExecutableOrArchive(entry)) continue;
    scan.Scanned.push_back(entry.path().filename().string());
    if (HoldsStoredMarker(entry.path())) scan.Holders.push_back(entry.path().string());
  }
  return scan;
}

TEST(StoredMarkerAbsent, NoBuiltProgramOrLibraryHoldsTheStoredMarker) {
  const fs::path root = test::BinaryDir();
  // A build running meanwhile may remove a folder under the iterator; scan again then.
  TScan scan = ScanBuildTree(root);
  for (int retry = 0; scan.Error && retry < 3; ++retry) scan = ScanBuildTree(root);
  ASSERT_FALSE(scan.Error) << "scan of " << root << " failed: " << scan.Error.message();
  EXPECT_EQ(scan.Holders, std::vector<std::string>{});

  // The scan must have seen the library that holds the package routines and
  // this test program itself.
  const auto saw = [&scan](const std::string& stem) {
    return std::any_of(scan.Scanned.begin(), scan.Scanned.end(), [&stem](const std::string& name) {
      return name == stem || name == stem + ".exe" || name == "lib" + stem + ".a";
    });
  };
  EXPECT_TRUE(saw("quellmoor_scene")) << "the scene library was not found under " << root;
  EXPECT_TRUE(saw("scene_package_tests")) << "this test program was not found under " << root;
}

}  // namespace
}  // namespace qx
