// Readying the temporary names for an extraction.

#include "common/uTempFiles.h"

namespace qx {

void ClearExtractionTargets(ITempFiles& tempFiles, std::vector<std::string>& targetNames) {
  for (std::string& name : targetNames) {
    if (name.empty()) continue;
    tempFiles.Delete(name);
    if (tempFiles.Exists(name)) name.clear();
  }
}

}  // namespace qx
