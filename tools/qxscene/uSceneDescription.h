#pragma once
// The JSON scene description that `qxscene build` turns into a project
// file. The format is documented in tools/qxscene/README.md.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/uSceneRecords.h"

namespace qx::tool {

struct TSceneDescription {
  std::string Title;
  std::string Description;
  std::filesystem::path Picture;  // resolved against the description's folder
  std::filesystem::path Mask;
  int JpegQuality = 90;
  std::vector<TWaveParam> Waves;  // 1 to 4 records, as stored
  TWeatherParam Weather;          // all zero when the description has none
  std::vector<TSoundSlot> Sounds; // 0 to 8 used slots, slot 0 first
};

// A description is a few hundred bytes of text; far more is not one.
constexpr uint64_t kMaxDescriptionBytes = 1024 * 1024;

// Reads and checks a description file. Raises EQxError beginning with the
// file name; a JSON syntax error names its line and column, and duplicate
// keys and values nested deeper than kMaxJsonDepth are refused.
TSceneDescription ReadSceneDescription(const std::string& fileName);

// The same from text; baseDir resolves the picture and mask paths, and
// fileName begins the messages. Reads no file.
TSceneDescription ParseSceneDescription(const std::string& text, const std::filesystem::path& baseDir,
                                        const std::string& fileName);

}  // namespace qx::tool
