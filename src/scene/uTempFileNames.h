#pragma once
// The names under which the package's entries are extracted into the
// temporary directory: the project file and one file per sound entry,
// numbered by the entry's index in the package.

#include <string>
#include <string_view>

namespace qx {

inline constexpr std::string_view kProjectTempFileName = "~QXTemp.QXP";

// "~QXSnd" + entry index in decimal + ".wav": entry 2 is ~QXSnd2.wav.
inline std::string SoundTempFileName(int entryIndex) {
  return "~QXSnd" + std::to_string(entryIndex) + ".wav";
}

}  // namespace qx
