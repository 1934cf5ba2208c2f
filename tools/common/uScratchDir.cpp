#include "uScratchDir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "common/uErrors.h"

namespace qx {

TScratchDir::TScratchDir(std::string_view prefix) {
  std::error_code error;
  const auto base = std::filesystem::temp_directory_path(error);
  if (error) throw EQxError("Cannot find the temporary directory: " + error.message());
  const std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkdtemp creates the directory with mode 0700 whatever the umask.
  if (!mkdtemp(name.data())) {
    throw EQxError("Cannot create a scratch directory in " + base.string() + ": " + std::strerror(errno));
  }
  Path_ = name.data();
}

TScratchDir::~TScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(Path_, ignored);
}

}  // namespace qx
