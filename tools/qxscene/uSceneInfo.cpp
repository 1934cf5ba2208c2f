#include "uSceneInfo.h"

#include <array>
#include <sstream>

#include "scene/uRegionMask.h"
#include "uPrintableText.h"

namespace qx::tool {

namespace {

// Pixels of each region code 0..4 in the mask.
std::array<int64_t, 5> RegionPixels(const TBitmap& mask) {
  std::array<int64_t, 5> counts{};
  for (size_t i = 0; i < mask.PixelCount(); ++i) ++counts[static_cast<size_t>(ColorToCode(mask.Data()[i]))];
  return counts;
}

TJson SizeJson(const TBitmap& bitmap) { return {{"Width", bitmap.Width()}, {"Height", bitmap.Height()}}; }

std::string SizeText(const TBitmap& bitmap) {
  return std::to_string(bitmap.Width()) + " x " + std::to_string(bitmap.Height());
}

const char* WeatherName(int32_t kind) {
  switch (kind) {
    case 0: return "none";
    case 1: return "snow";
    case 2: return "rain";
    default: return "unknown kind (shown as a plain frame)";
  }
}

// A multi-line text made printable, its continuation lines indented under
// the first. CR LF and LF break lines; every other control is escaped.
std::string Indented(const std::string& text, const std::string& indent) {
  std::string result;
  size_t lineStart = 0;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', lineStart)) {
    const size_t lineEnd = at > lineStart && text[at - 1] == '\r' ? at - 1 : at;
    result += PrintableText(std::string_view(text).substr(lineStart, lineEnd - lineStart)) + "\n" + indent;
    lineStart = at + 1;
  }
  return result + PrintableText(std::string_view(text).substr(lineStart));
}

const char* OnOff(uint8_t flag) { return flag ? "on" : "off"; }

void PrintWave(std::ostream& out, int region, const TWaveParam& wave) {
  out << "  region " << region << ": Amplitude " << wave.Amplitude << ", WaveCount " << wave.WaveCount
      << ", PhaseStep " << wave.PhaseStep << ", Direction " << wave.Direction << ", Horizontal "
      << OnOff(wave.Horizontal) << ", Vertical " << OnOff(wave.Vertical) << ", Perspective "
      << OnOff(wave.Perspective) << ", Period " << wave.Period << ", Jitter " << wave.Jitter << "\n";
}

// What entry k of the package is to the engine.
std::string EntryRole(size_t k, const TProject& project) {
  if (k == 0) return "project file";
  if (k == 1) return "not used by the engine";
  const size_t slot = k - kPackageFirstSoundEntry;
  if (slot >= static_cast<size_t>(project.SoundCount())) return "sound, for no used slot";
  return "sound of slot " + std::to_string(slot) + ": " + PrintableText(project.Sounds()[slot].FileNameText());
}

void PrintPackage(std::ostream& out, const TPackageLayout& package, const TProject& project) {
  out << "Package:      marker at byte " << package.MarkerOffset << ", " << package.EntryCount << " entries\n";
  for (size_t k = 0; k < package.Entries.size(); ++k) {
    const TPackageEntry& entry = package.Entries[k];
    out << "  entry " << k << ": " << entry.Size << " bytes at byte " << entry.Offset << " (" << EntryRole(k, project)
        << ")\n";
  }
  if (const int64_t unlisted = package.UnwalkedEntries(); unlisted > 0) {
    out << "  " << unlisted << " further entries (" << package.Entries.size() << " to " << package.EntryCount - 1
        << ") not listed: the engine reads entries 0 to " << kEngineEntryCount - 1 << " only\n";
  }
  if (!package.Problem.empty()) out << "  warning: " << package.Problem << "\n";
}

}  // namespace

TJson SceneInfoJson(const std::string& fileName, const TLoadedScene& scene) {
  const TProject& project = *scene.Project;
  TJson info;
  info["File"] = fileName;
  info["FileKind"] = scene.Kind == TSceneFileKind::ProjectFile ? "project"
                     : scene.Kind == TSceneFileKind::SceneFile  ? "scene"
                                                                 : "program";
  info["FileSize"] = scene.FileSize;
  info["Title"] = project.Title();
  info["Description"] = project.Description();
  info["Picture"] = SizeJson(project.Picture());
  info["Thumbnail"] = SizeJson(project.Thumbnail());
  TJson mask = SizeJson(project.Mask());
  const auto counts = RegionPixels(project.Mask());
  mask["RegionPixels"] = TJson::array();
  for (size_t code = 1; code < counts.size(); ++code) mask["RegionPixels"].push_back(counts[code]);
  info["Mask"] = mask;
  info["Waves"] = TJson::array();
  for (int r = 0; r < kWaveRegionCount; ++r) info["Waves"].push_back(WaveToJson(project.GetWaveParam(r)));
  info["Weather"] = WeatherToJson(project.WeatherParam());
  info["Sounds"] = TJson::array();
  for (int32_t slot = 0; slot < project.SoundCount(); ++slot) {
    info["Sounds"].push_back(SoundToJson(project.Sounds()[static_cast<size_t>(slot)]));
  }
  if (scene.Kind != TSceneFileKind::ProjectFile) {
    TJson package;
    package["MarkerOffset"] = scene.Package.MarkerOffset;
    package["HeaderOffset"] = scene.Package.HeaderOffset;
    package["EntryCount"] = scene.Package.EntryCount;
    package["EntrySizes"] = TJson::array();
    for (const TPackageEntry& entry : scene.Package.Entries) package["EntrySizes"].push_back(entry.Size);
    if (const int64_t unlisted = scene.Package.UnwalkedEntries(); unlisted > 0) package["UnlistedEntries"] = unlisted;
    if (!scene.Package.Problem.empty()) package["Problem"] = scene.Package.Problem;
    info["Package"] = package;
  }
  return info;
}

std::string SceneInfoText(const std::string& fileName, const TLoadedScene& scene) {
  const TProject& project = *scene.Project;
  std::ostringstream out;
  out << "File:         " << PrintableText(fileName) << " ("
      << SceneFileKindName(scene.Kind) << ", "
      << scene.FileSize << " bytes)\n";
  out << "Title:        " << PrintableText(project.Title()) << "\n";
  out << "Description:  " << Indented(project.Description(), "              ") << "\n";
  out << "Picture:      " << SizeText(project.Picture()) << "\n";
  out << "Thumbnail:    " << SizeText(project.Thumbnail()) << "\n";
  out << "Mask:         " << SizeText(project.Mask());
  const auto counts = RegionPixels(project.Mask());
  for (size_t code = 1; code < counts.size(); ++code) {
    if (counts[code] > 0) out << ", region " << code << ": " << counts[code] << " pixels";
  }
  out << (counts[1] + counts[2] + counts[3] + counts[4] == 0 ? ", no water" : "") << "\n";
  out << "Waves:\n";
  for (int r = 0; r < kWaveRegionCount; ++r) PrintWave(out, r + 1, project.GetWaveParam(r));
  const TWeatherParam& weather = project.WeatherParam();
  out << "Weather:      " << WeatherName(weather.Kind) << " (Kind " << weather.Kind << ", Count " << weather.Count
      << ", SpeedIndex " << weather.SpeedIndex << ", Angle " << weather.Angle << ", DropLength "
      << weather.DropLength << ")\n";
  out << "Sounds:       " << (project.SoundCount() == 0 ? "none" : std::to_string(project.SoundCount()) + " used slots")
      << "\n";
  for (int32_t slot = 0; slot < project.SoundCount(); ++slot) {
    const TSoundSlot& sound = project.Sounds()[static_cast<size_t>(slot)];
    // Counted from 1, as the studio and the engine's messages count them.
    out << "  slot " << slot + 1 << ": " << PrintableText(sound.FileNameText()) << ", " << PlayModeName(sound.PlayMode)
        << ", IntervalMin " << sound.IntervalMin << ", IntervalMax " << sound.IntervalMax << "\n";
  }
  if (scene.Kind != TSceneFileKind::ProjectFile) PrintPackage(out, scene.Package, project);
  return out.str();
}

}  // namespace qx::tool
