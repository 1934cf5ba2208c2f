#pragma once
// Shared test helpers.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/uMessageBox.h"
#include "common/uRandom.h"
#include "uScratchDir.h"

namespace qx::test {

// Records every message instead of showing it.
class TRecordingMessageBox : public IMessageBox {
 public:
  struct TMessage {
    std::string Title;
    std::string Text;
    TMessageIcon Icon;
  };
  void Show(const std::string& title, const std::string& text, TMessageIcon icon) override {
    Messages.push_back({title, text, icon});
  }
  std::vector<TMessage> Messages;
};

// A fresh private directory, removed with everything in it when the
// object goes: the one scratch directory class, named for the tests.
class TTempDir : public TScratchDir {
 public:
  TTempDir() : TScratchDir("qxtest-") {}
};

// Makes the process-wide random generator reseed to a fixed value while it lives.
class TScopedSeed {
 public:
  explicit TScopedSeed(uint32_t seed) : Source_(seed) { SetSeedSource(&Source_); Randomize(); }
  ~TScopedSeed() { SetSeedSource(nullptr); }
  TScopedSeed(const TScopedSeed&) = delete;
  TScopedSeed& operator=(const TScopedSeed&) = delete;

 private:
  TFixedSeedSource Source_;
};

// The JPEG cut in the middle of its scan data, its header intact.
std::vector<uint8_t> CutJpegInScanData(std::vector<uint8_t> jpeg);

// The build tree (for built binaries and generated fixtures) and the source tree.
std::filesystem::path BinaryDir();
std::filesystem::path SourceDir();

}  // namespace qx::test
