#include "Win32ProfileStore.h"

#include <windows.h>

#include <vector>

namespace qx {

namespace {
// Returned for a missing file, section or key; no stored value can hold
// these bytes, since the profile functions return text up to its first NUL
// and a value line cannot hold a line break.
constexpr char kMissing[] = "\n\x01missing\x01\n";
}  // namespace

std::optional<std::string> TWin32ProfileStore::Read(const std::string& section, const std::string& key) {
  // The function cuts a value that does not fit and returns size - 1 then:
  // grow until it fits.
  std::vector<char> buffer(256);
  for (;;) {
    const DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), kMissing, buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), Path_.c_str());
    if (length + 1 < buffer.size() || buffer.size() >= 65536) {
      std::string text(buffer.data(), length);
      if (text == kMissing) return std::nullopt;
      return text;
    }
    buffer.resize(buffer.size() * 4);
  }
}

bool TWin32ProfileStore::Write(const std::string& section, const std::string& key, const std::string& value) {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), Path_.c_str()) != FALSE;
}

}  // namespace qx
