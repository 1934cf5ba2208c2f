// The settings given as command-line options: the input is the argument
// list, arguments separated by zero bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/uSettingsOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  try {
    const qx::TSettingsOverrides overrides = qx::ParseSettingsOptions(args);
    qx::TSettings settings;
    overrides.ApplyTo(settings);
  } catch (const qx::ESettingsOptionError&) {
  }
  return 0;
}
