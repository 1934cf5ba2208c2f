#pragma once
// The one scratch directory of the scene tool, the tests, the benchmarks
// and the fuzz targets (POSIX: they run on Linux). It is created with mode
// 0700 in one step, so no other user can ever look into it or plant a file
// in it.

#include <filesystem>
#include <string>
#include <string_view>

namespace qx {

// A fresh directory in the system's temporary directory, named prefix
// and six random characters, removed with its contents when the object
// goes. Raises EQxError when none can be made.
class TScratchDir {
 public:
  explicit TScratchDir(std::string_view prefix = "qxscene-");
  ~TScratchDir();
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;
  const std::filesystem::path& Path() const { return Path_; }
  std::string File(const std::string& name) const { return (Path_ / name).string(); }

 private:
  std::filesystem::path Path_;
};

}  // namespace qx
