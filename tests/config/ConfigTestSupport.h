#pragma once
// Helpers of the settings and dialog tests: whole-file reads and writes,
// a settings store in memory that can be told to fail, and an application
// that records what the dialog asks of it.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/uConfigDialog.h"
#include "config/uSettingsStore.h"

namespace qx::test {

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Keeps values in memory and records every write; the write of FailingKey
// fails.
class TMemoryStore : public ISettingsStore {
 public:
  std::optional<std::string> Read(const std::string& section, const std::string& key) override {
    const auto found = Values.find({section, key});
    if (found == Values.end()) return std::nullopt;
    return found->second;
  }
  bool Write(const std::string& section, const std::string& key, const std::string& value) override {
    if (key == FailingKey) return false;
    Values[{section, key}] = value;
    Writes.push_back(key + "=" + value);
    return true;
  }
  std::string Path() const override { return "/settings/Lake.ini"; }

  std::map<std::pair<std::string, std::string>, std::string> Values;
  std::vector<std::string> Writes;
  std::string FailingKey;
};

// Counts quit requests and keeps the errors shown.
class TRecordingApplication : public IConfigApplication {
 public:
  void RequestQuit() override { ++QuitRequests; }
  void ShowError(const std::string& message) override { Errors.push_back(message); }
  int QuitRequests = 0;
  std::vector<std::string> Errors;
};

}  // namespace qx::test
