// The package routines on a program file with the input as its content:
// the marker scan, then extraction into the list of target names the saver
// uses (the project file, the skipped entry, one sound per slot).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "scene/uProjectExtractor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string program = qx::fuzz::WriteScratchFile("program.bin", data, size);
  int32_t headerOffset = 0;
  int32_t entryCount = 0;
  if (qx::FindPackage(program, headerOffset, entryCount)) {
    std::vector<std::string> targets = {qx::fuzz::ScratchFile("~QXTemp.QXP"), ""};
    for (int k = 2; k < 10; ++k) targets.push_back(qx::fuzz::ScratchFile("~QXSnd" + std::to_string(k) + ".wav"));
    qx::ExtractPackage(program, targets);
    qx::ExtractPackage(program, headerOffset, targets);
    for (const std::string& target : targets) {
      std::error_code ignored;
      if (!target.empty()) std::filesystem::remove(target, ignored);
    }
  }
  return 0;
}
