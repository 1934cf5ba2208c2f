#pragma once
// The seam to where the settings live: a section/key/value store bound to
// one settings file. The portable INI file (uIniFile) is ours; Windows uses
// its private profile functions.

#include <optional>
#include <string>

namespace qx {

class ISettingsStore {
 public:
  virtual ~ISettingsStore() = default;
  // The value's text, or nothing when the file, the section or the key is missing.
  virtual std::optional<std::string> Read(const std::string& section, const std::string& key) = 0;
  // Writes one value, creating the file and the section when missing and
  // keeping everything else. Returns false when it could not.
  virtual bool Write(const std::string& section, const std::string& key, const std::string& value) = 0;
  // The file's full path, for messages.
  virtual std::string Path() const = 0;
};

}  // namespace qx
