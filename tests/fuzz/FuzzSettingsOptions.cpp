// The settings given as command-line options: the input is the argument
// list, arguments separated by zero bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "config/uSettingsOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> args = qx::fuzz::SplitAtZeroBytes(data, size);
  try {
    const qx::TSettingsOverrides overrides = qx::ParseSettingsOptions(args);
    qx::TSettings settings;
    overrides.ApplyTo(settings);
  } catch (const qx::ESettingsOptionError&) {
  }
  return 0;
}
