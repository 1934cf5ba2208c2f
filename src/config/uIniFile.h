#pragma once
// A portable INI file store: where the system's private profile functions
// are missing (Linux) and in tests.
//
// Section and key names are found regardless of the case of their ASCII
// letters, values lose the blanks around them and one pair of enclosing
// quotes, lines starting with ";" are comments. A write changes only the
// one line it concerns (or adds it, and its section, when missing) and keeps
// every other byte of the file, line endings included. The new content goes
// to a file beside the old one that is then renamed over it, so a failing or
// interrupted write leaves the old file whole. That file is created
// exclusively under a name no one can guess ahead ("<path>.new-" and 16
// random letters and digits), so nothing planted beside the settings file,
// a link least of all, is ever written through or renamed into its place.
//
// A file larger than kMaxFileSize, or a path that is not a regular file
// (a FIFO, a device, a directory), reads as missing and is never written.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "config/uSettingsStore.h"

namespace qx {

class TIniFileStore : public ISettingsStore {
 public:
  static constexpr size_t kMaxFileSize = 1024 * 1024;

  explicit TIniFileStore(std::string path) : Path_(std::move(path)) {}

  std::optional<std::string> Read(const std::string& section, const std::string& key) override;
  // Refuses (false) names or values holding a line break, and names that
  // could not be read back ("=" in a key, "]" in a section, blanks around).
  bool Write(const std::string& section, const std::string& key, const std::string& value) override;
  std::string Path() const override { return Path_; }

 protected:
  // Runs after the new file is complete and closed, just before it is
  // renamed over the old one; returning false abandons the write. Tests
  // stop a write here.
  virtual bool BeforeReplace(const std::string& newFilePath);

 private:
  std::string Path_;
};

// The settings-store factory the front ends and the dialog use off Windows.
std::unique_ptr<ISettingsStore> MakeIniFileStore(const std::string& path);

}  // namespace qx
