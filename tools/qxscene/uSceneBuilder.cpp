#include "uSceneBuilder.h"

#include <algorithm>
#include <array>

#include "common/uErrors.h"
#include "scene/uJpegImage.h"
#include "scene/uRegionMask.h"
#include "uImageIO.h"
#include "uThumbnail.h"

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

void WarnAboutRegions(const TBitmap& mask, const TSceneDescription& description, std::vector<std::string>& warnings) {
  std::array<int64_t, 5> counts{};
  for (size_t i = 0; i < mask.PixelCount(); ++i) ++counts[static_cast<size_t>(ColorToCode(mask.Data()[i]))];
  if (counts[1] + counts[2] + counts[3] + counts[4] == 0) {
    warnings.push_back("Mask " + description.Mask.string() +
                       " has no water (no pixel of the four region colours); the scene will not move");
  }
  if (description.Waves.size() < kWaveRegionCount) {
    warnings.push_back("only " + std::to_string(description.Waves.size()) +
                       " wave records; the engine gives the other regions zero records, whose Period 0 stops "
                       "the animation of the whole scene");
  }
}

}  // namespace

TBuiltScene BuildScene(const TSceneDescription& description) {
  TBuiltScene built;
  TPicture picture = ReadPicture(description);
  const TBitmap mask = ReadMask(description, picture.Pixels);
  WarnAboutRegions(mask, description, built.Warnings);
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
