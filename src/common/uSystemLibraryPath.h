#pragma once
// Where a system library is loaded from: the system directory as the
// system reports it, a "\" appended when it is not empty and does not end
// in one, then the library's name. The password change and the password
// check both load their library this way.

#include <string>
#include <string_view>

namespace qx {

inline std::string SystemLibraryPath(std::string systemDirectory, std::string_view libraryName) {
  if (!systemDirectory.empty() && systemDirectory.back() != '\\') systemDirectory += '\\';
  systemDirectory += libraryName;
  return systemDirectory;
}

}  // namespace qx
