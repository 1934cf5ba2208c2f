#pragma once
// The settings file through the system's private profile functions.
// Implements: ISettingsStore over GetPrivateProfileStringA and
// WritePrivateProfileStringA, bound to one file's full path.
// Leaves out: the value rules (defaults, numbers, booleans), which the
// core's settings unit applies to the text read here.

#include <string>

#include "config/uSettingsStore.h"

namespace qx {

class TWin32ProfileStore : public ISettingsStore {
 public:
  explicit TWin32ProfileStore(std::string path) : Path_(std::move(path)) {}

  std::optional<std::string> Read(const std::string& section, const std::string& key) override;
  bool Write(const std::string& section, const std::string& key, const std::string& value) override;
  std::string Path() const override { return Path_; }

 private:
  std::string Path_;
};

}  // namespace qx
