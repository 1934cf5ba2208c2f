// The scene project's load of a project file with the input as its content:
// the reader, both JPEG pictures and the region mask.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "common/uMessageBox.h"
#include "scene/uQXProject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fileName = qx::fuzz::WriteScratchFile("~QXTemp.QXP", data, size);
  qx::TSilentMessageBox messageBox;
  qx::TProject project(messageBox);
  project.LoadFromFile(fileName);
  return 0;
}
