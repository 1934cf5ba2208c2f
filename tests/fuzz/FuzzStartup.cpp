// The start-up decision on a command line: the input is the program path
// and the arguments, separated by zero bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/uErrors.h"
#include "startup/uStartupDecision.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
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
