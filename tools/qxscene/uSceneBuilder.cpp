#include "uSceneBuilder.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "common/uErrors.h"
#include "scene/uJpegImage.h"
#include "scene/uRegionMask.h"
#include "uDemoScene.h"
#include "uImageIO.h"
#include "uRecordJson.h"
#include "scene/uThumbnail.h"

namespace qx::tool {

namespace {

struct TPicture {
  TBitmap Pixels;
  TBytes Jpeg;
  bool Kept = false;
};

// A baseline JPEG is stored as it is, so that it loses nothing more; any
// other picture is decoded and encoded afresh at the description's quality.
TPicture ReadPicture(const TSceneDescription& description) {
  const std::string name = description.Picture.string();
  TPicture picture;
  TBytes bytes = ReadFileBytes(name, kMaxImageFileBytes);
  if (IsBaselineJpeg(bytes)) {
    try {
      TJpegImage jpeg;
      jpeg.LoadFromBytes(bytes);
      jpeg.DrawInto(picture.Pixels);
    } catch (const EQxError& error) {
      throw EQxError("Picture " + name + ": " + error.what());
    }
    picture.Jpeg = std::move(bytes);
    picture.Kept = true;
    return picture;
  }
  picture.Pixels = ReadImageBytes(bytes, name);
  if (picture.Pixels.Empty()) throw EQxError("Picture " + name + " has no pixels");
  picture.Jpeg = EncodeJpeg(picture.Pixels, description.JpegQuality);
  return picture;
}

TBitmap ReadMask(const TSceneDescription& description, const TBitmap& picture) {
  const std::string name = description.Mask.string();
  const TBytes bytes = ReadFileBytes(name, kMaxImageFileBytes);
  if (!IsPngData(bytes)) {
    throw EQxError("Mask " + name + " is not a PNG; a mask needs exact colours, which JPEG cannot keep");
  }
  TBitmap mask = ReadImageBytes(bytes, name);
  if (mask.Width() != picture.Width() || mask.Height() != picture.Height()) {
    throw EQxError("Mask " + name + " is " + std::to_string(mask.Width()) + " x " + std::to_string(mask.Height()) +
                   " pixels, but the picture " + description.Picture.string() + " is " +
                   std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()));
  }
  return mask;
}

std::string ColourName(size_t region) {
  char name[8];
  std::snprintf(name, sizeof name, "%06X", static_cast<unsigned>(MaskColors[region] & 0xFFFFFF));
  return name;
}

// "region 2 (colour FF00FF)", "region 3 (colour FF0000) and region 4 (colour FFFF00)".
std::string RegionsText(const std::vector<size_t>& regions) {
  std::string text;
  for (size_t i = 0; i < regions.size(); ++i) {
    if (i > 0) text += i + 1 == regions.size() ? " and " : ", ";
    text += "region " + std::to_string(regions[i] + 1) + " (colour " + ColourName(regions[i]) + ")";
  }
  return text;
}

// A region with water but no record gets a zero record from the engine,
// whose Period of 0 leaves that water still: a mistake unless asked for.
void CheckRegionRecords(const TBitmap& mask, const TSceneDescription& description, bool stillRegions,
                        std::vector<std::string>& warnings) {
  std::array<int64_t, 5> counts{};
  for (size_t i = 0; i < mask.PixelCount(); ++i) ++counts[static_cast<size_t>(ColorToCode(mask.Data()[i]))];
  if (counts[1] + counts[2] + counts[3] + counts[4] == 0) {
    warnings.push_back("Mask " + description.Mask.string() +
                       " has no water (no pixel of the four region colours); the scene will not move");
  }
  std::vector<size_t> withoutRecord;
  for (size_t region = description.Waves.size(); region < kWaveRegionCount; ++region) {
    if (counts[region + 1] > 0) withoutRecord.push_back(region);
  }
  if (withoutRecord.empty()) return;
  const bool one = withoutRecord.size() == 1;
  const std::string what = "Mask " + description.Mask.string() + ": " + RegionsText(withoutRecord) +
                           (one ? " has water but no wave record" : " have water but no wave records");
  if (stillRegions) {
    warnings.push_back(what + "; " + (one ? "it stays" : "they stay") + " still (--still-regions)");
    return;
  }
  const size_t needed = withoutRecord.back() + 1;
  const size_t missing = needed - description.Waves.size();
  throw EQxError(what + ". Waves holds " + std::to_string(description.Waves.size()) + " of the " +
                 std::to_string(needed) + " records " + (one ? "it needs" : "they need") + ": add " +
                 (missing == 1 ? "one" : std::to_string(missing)) + " at its end, such as the typical record\n  " +
                 WaveToJson(TypicalWaveParam()).dump() + "\nor build with --still-regions to leave " +
                 (one ? "that region" : "those regions") + " still");
}

}  // namespace

TBuiltScene BuildScene(const TSceneDescription& description, bool stillRegions) {
  TBuiltScene built;
  TPicture picture = ReadPicture(description);
  const TBitmap mask = ReadMask(description, picture.Pixels);
  CheckRegionRecords(mask, description, stillRegions, built.Warnings);
  TProjectFileContents& contents = built.Contents;
  contents.Title = description.Title;
  contents.Description = description.Description;
  contents.ThumbnailJpeg = EncodeJpeg(MakeThumbnail(picture.Pixels), description.JpegQuality);
  contents.WaveParams = description.Waves;
  contents.MaskData = EncodeMask(mask);
  contents.PictureJpeg = std::move(picture.Jpeg);
  built.PictureKept = picture.Kept;
  contents.Weather = description.Weather;
  std::array<TSoundSlot, kSoundSlotCount> sounds{};
  for (size_t i = 0; i < description.Sounds.size(); ++i) sounds[i] = description.Sounds[i];
  contents.Sounds = sounds;
  return built;
}

}  // namespace qx::tool
