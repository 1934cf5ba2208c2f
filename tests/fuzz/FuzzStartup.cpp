// The start-up decision on a command line: the input is the program path
// and the arguments, separated by zero bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "common/uErrors.h"
#include "startup/uStartupDecision.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> words = qx::fuzz::SplitAtZeroBytes(data, size);
  const std::string programPath = words.front();
  const std::vector<std::string> arguments(words.begin() + 1, words.end());
  const qx::TStartupDecision decision = qx::DecideStartup(programPath, arguments);
  qx::NeedsSingleInstance(decision.Action);
  qx::Windowed(programPath);
  try {
    qx::ParseWindowHandle(decision.HandleArgument);
  } catch (const qx::EQxError&) {
  }
  return 0;
}
