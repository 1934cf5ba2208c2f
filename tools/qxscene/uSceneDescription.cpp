#include "uSceneDescription.h"

#include "common/uErrors.h"
#include "scene/uByteWriter.h"
#include "uDemoScene.h"
#include "uRecordJson.h"
#include "uStrictJson.h"

namespace qx::tool {

namespace {

std::string TextMember(const TJson& object, const char* key, bool required) {
  const auto found = object.find(key);
  if (found == object.end()) {
    if (required) throw EQxError(std::string("\"") + key + "\" is missing");
    return {};
  }
  if (!found->is_string()) throw EQxError(std::string(key) + ": " + Shown(*found) + " is not a text");
  return found->get<std::string>();
}

std::vector<TWaveParam> ReadWaves(const TJson& object) {
  const auto found = object.find("Waves");
  if (found == object.end()) return std::vector<TWaveParam>(kWaveRegionCount, TypicalWaveParam());
  if (!found->is_array()) throw EQxError("Waves: " + Shown(*found) + " is not a list of wave records");
  if (found->empty() || found->size() > kWaveRegionCount) {
    throw EQxError("Waves: " + std::to_string(found->size()) + " records given; 1 to 4 are allowed");
  }
  std::vector<TWaveParam> waves;
  for (size_t i = 0; i < found->size(); ++i) waves.push_back(WaveFromJson((*found)[i], "Waves[" + std::to_string(i) + "]"));
  return waves;
}

std::vector<TSoundSlot> ReadSounds(const TJson& object) {
  const auto found = object.find("Sounds");
  if (found == object.end()) return {};
  if (!found->is_array()) throw EQxError("Sounds: " + Shown(*found) + " is not a list of sound slots");
  if (found->size() > kSoundSlotCount) {
    throw EQxError("Sounds: " + std::to_string(found->size()) + " slots given; at most 8 are allowed");
  }
  std::vector<TSoundSlot> sounds;
  for (size_t i = 0; i < found->size(); ++i) sounds.push_back(SoundFromJson((*found)[i], "Sounds[" + std::to_string(i) + "]"));
  return sounds;
}

TSceneDescription FromJson(const TJson& root, const std::filesystem::path& baseDir) {
  if (!root.is_object()) throw EQxError("the description must be a JSON object, not " + Shown(root));
  RequireKnownKeys(root,
                   {"Title", "Description", "Picture", "Mask", "JpegQuality", "Waves", "Weather", "Sounds"},
                   "the description");
  TSceneDescription scene;
  scene.Title = TextMember(root, "Title", false);
  scene.Description = TextMember(root, "Description", false);
  const std::string picture = TextMember(root, "Picture", true);
  const std::string mask = TextMember(root, "Mask", true);
  if (picture.empty()) throw EQxError("Picture: the file name is empty");
  if (mask.empty()) throw EQxError("Mask: the file name is empty");
  scene.Picture = baseDir / picture;
  scene.Mask = baseDir / mask;
  scene.JpegQuality = IntMember(root, "JpegQuality", "the description", 90, 1, 100);
  scene.Waves = ReadWaves(root);
  if (const auto weather = root.find("Weather"); weather != root.end()) scene.Weather = WeatherFromJson(*weather, "Weather");
  scene.Sounds = ReadSounds(root);
  return scene;
}

}  // namespace

TSceneDescription ParseSceneDescription(const std::string& text, const std::filesystem::path& baseDir,
                                        const std::string& fileName) {
  try {
    return FromJson(ParseStrictJson(text), baseDir);
  } catch (const EQxError& error) {
    throw EQxError(fileName + ": " + error.what());
  }
}

TSceneDescription ReadSceneDescription(const std::string& fileName) {
  const TBytes bytes = ReadFileBytes(fileName, kMaxDescriptionBytes);
  const std::string text(bytes.begin(), bytes.end());
  return ParseSceneDescription(text, std::filesystem::path(fileName).parent_path(), fileName);
}

}  // namespace qx::tool
