#pragma once
// A private scratch directory for the scene tool (POSIX: the tools run on
// Linux). It is created with mode 0700 in one step, so no other user can
// ever look into it or plant a file in it.

#include <filesystem>
#include <string>

namespace qx::tool {

// A fresh directory in the system's temporary directory, removed with its
// contents when the object goes. Raises EQxError when none can be made.
class TScratchDir {
 public:
  TScratchDir();
  ~TScratchDir();
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;
  const std::filesystem::path& Path() const { return Path_; }
  std::string File(const std::string& name) const { return (Path_ / name).string(); }

 private:
  std::filesystem::path Path_;
};

}  // namespace qx::tool
