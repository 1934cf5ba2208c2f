// The INI settings store on a settings file with the input as its content:
// reading the four settings, then writing one and reading everything back.
// A write that succeeds must give back the value written and leave the
// other settings as they were.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "config/uIniFile.h"
#include "config/uSettings.h"

namespace {

std::vector<std::optional<std::string>> ReadAll(qx::TIniFileStore& store, const std::string& section) {
  std::vector<std::optional<std::string>> values;
  for (const qx::TSettingInfo& info : qx::SettingsTable()) values.push_back(store.Read(section, std::string(info.Key)));
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qx::fuzz::WriteScratchFile("settings.ini", data, size);
  qx::TIniFileStore store(path);
  qx::ReadSettings(store);

  const std::string section(qx::kSettingsSection);
  const auto& table = qx::SettingsTable();
  const size_t written = size % table.size();
  const std::string key(table[written].Key);
  const std::string value = std::to_string(static_cast<int32_t>(size) - 1000);
  std::vector<std::optional<std::string>> before = ReadAll(store, section);
  if (!store.Write(section, key, value)) return 0;
  std::vector<std::optional<std::string>> after = ReadAll(store, section);
  if (after[written] != value) std::abort();
  before[written] = value;
  if (after != before) std::abort();
  return 0;
}
