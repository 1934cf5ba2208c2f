#include "uStudioScene.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/uErrors.h"
#include "common/uMessageBox.h"
#include "common/uTempFiles.h"
#include "scene/uJpegEncoder.h"
#include "scene/uJpegImage.h"
#include "scene/uPackageWriter.h"
#include "scene/uProjectExtractor.h"
#include "scene/uProjectFileReader.h"
#include "scene/uProjectWriter.h"
#include "scene/uQXProject.h"
#include "scene/uRecordChecks.h"
#include "scene/uRegionMask.h"
#include "scene/uSceneLoad.h"
#include "scene/uTempFileNames.h"
#include "scene/uThumbnail.h"
#include "sound/uWaveFile.h"

namespace qx {

namespace {

constexpr size_t kMaxTitleBytes = 255;
constexpr size_t kMaxDescriptionBytes = 4096;

// The module's in-memory file system holds what the engine's readers read.
const std::filesystem::path kWorkDir = "/studio-work";

// Keeps the first failure the project load shows, as the saver would show
// it, but naming the opened file rather than the work folder's copy.
class TCapturingMessageBox : public IMessageBox {
 public:
  TCapturingMessageBox(std::string path, std::string name) : Path_(std::move(path)), Name_(std::move(name)) {}
  void Show(const std::string&, const std::string& text, TMessageIcon) override {
    if (!Text.empty()) return;
    const std::string prefix = "File: " + Path_ + "\r\n";
    Text = text.rfind(prefix, 0) == 0 ? Name_ + ": " + text.substr(prefix.size()) : text;
  }
  std::string Text;

 private:
  std::string Path_;
  std::string Name_;
};

// The work folder lives as long as the module; only the readers' own
// target names are cleared and deleted in it.
class TWorkTempFiles : public ITempFiles {
 public:
  std::string Directory() override { return kWorkDir.string() + "/"; }
  bool Exists(const std::string& path) override { return std::filesystem::is_regular_file(path); }
  void Delete(const std::string& path) override {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

// A file of the work folder, removed when it goes.
class TWorkFile {
 public:
  explicit TWorkFile(const std::string& name) : Path_((kWorkDir / name).string()) {
    std::filesystem::create_directories(kWorkDir);
  }
  ~TWorkFile() {
    std::error_code ignored;
    std::filesystem::remove(Path_, ignored);
  }
  TWorkFile(const TWorkFile&) = delete;
  TWorkFile& operator=(const TWorkFile&) = delete;

  const std::string& Path() const { return Path_; }
  void Write(const TBytes& bytes) const {
    std::ofstream out(Path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw EQxError("The studio's memory is full");
  }

 private:
  std::string Path_;
};

void CheckWav(const TBytes& wav, const std::string& name) {
  DecodeWave(wav, name, TAudioFormat{});  // raises EWaveFileError with the reader's reason
}

TBytes ReadWorkFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Removes the extracted sounds however the opening ends (the load deletes
// the project's file itself).
class TSoundFilesDeletion {
 public:
  TSoundFilesDeletion(ITempFiles& files, const std::vector<std::string>& names) : Files_(files), Names_(names) {}
  ~TSoundFilesDeletion() {
    for (size_t k = kPackageFirstSoundEntry; k < Names_.size(); ++k) {
      if (!Names_[k].empty()) Files_.Delete(Names_[k]);
    }
  }
  TSoundFilesDeletion(const TSoundFilesDeletion&) = delete;
  TSoundFilesDeletion& operator=(const TSoundFilesDeletion&) = delete;

 private:
  ITempFiles& Files_;
  const std::vector<std::string>& Names_;
};

TBitmap NormalizedMask(const TBitmap& decoded, int32_t width, int32_t height) {
  TBitmap mask(width, height, 0);
  for (int32_t y = 0; y < height && y < decoded.Height(); ++y) {
    for (int32_t x = 0; x < width && x < decoded.Width(); ++x) {
      mask.SetPixel(x, y, CodeToColor(ColorToCode(decoded.Pixel(x, y))));
    }
  }
  return mask;
}

constexpr const char* kNotASceneOrPhoto =
    "This file is not a photo or a scene. The studio opens JPEG and PNG photos, project files, scene files, Linux "
    "programs and .scr files.";

// A Windows or Linux program (which may lack its scene), told by its first bytes.
bool LooksLikeProgram(const TBytes& bytes) {
  const auto starts = [&bytes](std::initializer_list<uint8_t> signature) {
    return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
  };
  return starts({'M', 'Z'}) || starts({0x7F, 'E', 'L', 'F'});
}

// A record opened with faults is mended one field at a time: a change is
// refused only for a fault it brings (a field it sets to a wrong value);
// the faults already there stay until mended, and keep exports refused.
void RefuseNewFaults(const std::vector<TFieldFault>& before, const std::vector<TFieldFault>& after) {
  for (const TFieldFault& fault : after) {
    const bool known = std::any_of(before.begin(), before.end(),
                                   [&fault](const TFieldFault& old) { return old.Text == fault.Text; });
    if (!known) throw EQxError(fault.Text);
  }
}

}  // namespace

int TStudioScene::CheckedIndex(int index, int count, const char* what) {
  if (index < 0 || index >= count) {
    throw EQxError(std::string(what) + " " + std::to_string(index) + " does not exist (0.." +
                   std::to_string(count - 1) + ")");
  }
  return index;
}

std::unique_ptr<TStudioScene> TStudioScene::FromFile(const TBytes& bytes, const std::string& name) {
  TWorkFile input("opened.bin");
  input.Write(bytes);
  const TSceneSource source = ClassifySceneFile(input.Path());
  if (source.Kind == TSceneSource::TKind::None) {
    if (!LooksLikeProgram(bytes)) throw EQxError(kNotASceneOrPhoto);
    throw EQxError(name + " holds no scene: it is neither a project file, a scene file nor a program with a "
                   "scene package");
  }
  // Entry 0, entry 1 (read past), then one sound per slot, as the saver extracts them.
  TWorkTempFiles workFiles;
  std::vector<std::string> targets = {workFiles.Directory() + std::string(kProjectTempFileName), ""};
  for (int k = 0; k < kSoundSlotCount; ++k) {
    targets.push_back(workFiles.Directory() + SoundTempFileName(k + static_cast<int>(kPackageFirstSoundEntry)));
  }
  const std::string loadedPath =
      source.Kind == TSceneSource::TKind::BareProject ? input.Path() : targets[0];
  TSceneLoadSteps steps;
  steps.Extracted = [&](const std::vector<std::string>& names, const std::exception*) {
    if (source.Kind == TSceneSource::TKind::Package && !workFiles.Exists(names[0])) {
      throw EQxError(name + ": its scene package holds no project file");
    }
  };
  TFileLoader loader;
  steps.Load = [&](TProject& project, const std::string& fileName) { return project.LoadFromFile(fileName, loader); };
  TCapturingMessageBox box(loadedPath, name);
  TProject loaded(box);
  TSoundFilesDeletion deletion(workFiles, targets);
  if (ExtractAndLoad(source, workFiles, targets, loaded, steps) != TSceneLoadResult::Loaded) {
    throw EQxError(box.Text.empty() ? name + ": the project cannot be loaded" : box.Text);
  }

  std::unique_ptr<TStudioScene> scene(new TStudioScene);
  scene->Picture_ = std::move(loaded.Picture());
  scene->PictureJpeg_ = loader.Picture().Bytes();
  scene->Mask_ = NormalizedMask(loaded.Mask(), scene->Width(), scene->Height());
  for (int i = 0; i < kWaveRegionCount; ++i) scene->Waves_[static_cast<size_t>(i)] = loaded.GetWaveParam(i);
  scene->Weather_ = loaded.WeatherParam();
  scene->Sounds_ = loaded.Sounds();
  scene->Title_ = loaded.Title();
  scene->Description_ = loaded.Description();
  // The package's sounds belong to the slots before the first empty one, in order, as the saver maps them.
  for (size_t slot = 0; slot < scene->LeadingSlots(); ++slot) {
    const std::string& sound = targets[slot + kPackageFirstSoundEntry];
    if (!sound.empty() && workFiles.Exists(sound)) scene->Wavs_[slot] = ReadWorkFile(sound);
  }
  return scene;
}

std::unique_ptr<TStudioScene> TStudioScene::FromJpeg(const TBytes& jpeg, int quality) {
  TJpegImage image;
  image.LoadFromBytes(jpeg);  // refuses a header beyond the bitmap limits with the limit in its message
  std::unique_ptr<TStudioScene> scene(new TStudioScene);
  image.DrawInto(scene->Picture_);
  if (IsBaselineJpeg(jpeg)) {
    scene->PictureJpeg_ = jpeg;
  } else {
    // What qxscene build would store, so the description round trip keeps the bytes.
    scene->PictureJpeg_ = EncodeJpeg(scene->Picture_, quality);
    TJpegImage baseline;
    baseline.LoadFromBytes(scene->PictureJpeg_);
    baseline.DrawInto(scene->Picture_);
  }
  scene->Mask_ = TBitmap(scene->Width(), scene->Height(), 0);
  scene->Waves_.fill(TypicalWaveParam());
  return scene;
}

std::vector<uint8_t> TStudioScene::MaskCodes() const {
  std::vector<uint8_t> codes(Mask_.PixelCount());
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<uint8_t>(ColorToCode(Mask_.Data()[i]));
  return codes;
}

void TStudioScene::SetMaskCodes(const std::vector<uint8_t>& codes) {
  if (codes.size() != Mask_.PixelCount()) {
    throw EQxError("The mask has " + std::to_string(codes.size()) + " codes; the picture has " +
                   std::to_string(Mask_.PixelCount()) + " pixels");
  }
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] > 4) {
      throw EQxError("The mask holds code " + std::to_string(codes[i]) + " at pixel " + std::to_string(i) +
                     "; 0 is land, 1 to 4 are the water regions");
    }
  }
  for (size_t i = 0; i < codes.size(); ++i) Mask_.Data()[i] = CodeToColor(codes[i]);
}

const TWaveParam& TStudioScene::Wave(int index) const {
  return Waves_[static_cast<size_t>(CheckedIndex(index, kWaveRegionCount, "Wave record"))];
}

void TStudioScene::SetWave(int index, const TWaveParam& wave) {
  TWaveParam& target = Waves_[static_cast<size_t>(CheckedIndex(index, kWaveRegionCount, "Wave record"))];
  RefuseNewFaults(WaveFieldFaults(target), WaveFieldFaults(wave));
  const TWaveParam kept = target;
  target = wave;
  target.Reserved1 = kept.Reserved1;
  target.Reserved2 = kept.Reserved2;
}

void TStudioScene::SetWeather(const TWeatherParam& weather) {
  RefuseNewFaults(WeatherFieldFaults(Weather_), WeatherFieldFaults(weather));
  const int32_t reserved = Weather_.Reserved;
  Weather_ = weather;
  Weather_.Reserved = reserved;
}

const TSoundSlot& TStudioScene::Sound(int slot) const {
  return Sounds_[static_cast<size_t>(CheckedIndex(slot, kSoundSlotCount, "Sound slot"))];
}

bool TStudioScene::HasWav(int slot) const {
  return !Wavs_[static_cast<size_t>(CheckedIndex(slot, kSoundSlotCount, "Sound slot"))].empty();
}

const TBytes& TStudioScene::Wav(int slot) const {
  return Wavs_[static_cast<size_t>(CheckedIndex(slot, kSoundSlotCount, "Sound slot"))];
}

void TStudioScene::SetSound(int slot, const TSoundSlot& record, bool keepWav, const TBytes& wav) {
  const size_t at = static_cast<size_t>(CheckedIndex(slot, kSoundSlotCount, "Sound slot"));
  if (!record.Used()) {
    // The saver plays the slots before the first empty one: the later ones move up.
    for (size_t i = at; i + 1 < Sounds_.size(); ++i) {
      Sounds_[i] = Sounds_[i + 1];
      Wavs_[i] = std::move(Wavs_[i + 1]);
    }
    Sounds_.back() = TSoundSlot{};
    Wavs_.back().clear();
    return;
  }
  if (at > 0 && !Sounds_[at - 1].Used()) {
    throw EQxError("Sound slot " + std::to_string(at + 1) + " would follow an empty slot, and the saver plays only "
                   "the slots before the first empty one: use slot " + std::to_string(LeadingSlots() + 1));
  }
  RefuseNewFaults(Sounds_[at].Used() ? SoundSlotFaults(Sounds_[at]) : std::vector<TFieldFault>{},
                  SoundSlotFaults(record));
  if (!keepWav) CheckWav(wav, record.FileNameText());
  Sounds_[at] = record;
  if (!keepWav) Wavs_[at] = wav;
}

void TStudioScene::SetTitle(const std::string& title) {
  if (title.size() > kMaxTitleBytes) {
    throw EQxError("The title has " + std::to_string(title.size()) + " bytes; at most " +
                   std::to_string(kMaxTitleBytes) + " fit");
  }
  Title_ = title;
}

void TStudioScene::SetDescription(const std::string& description) {
  if (description.size() > kMaxDescriptionBytes) {
    throw EQxError("The description has " + std::to_string(description.size()) + " bytes; at most " +
                   std::to_string(kMaxDescriptionBytes) + " fit");
  }
  Description_ = description;
}

TBytes TStudioScene::ProjectBytes() const {
  TProjectFileContents contents;
  contents.Title = Title_;
  contents.Description = Description_;
  contents.ThumbnailJpeg = EncodeJpeg(MakeThumbnail(Picture_), kStudioThumbnailQuality);
  contents.WaveParams.assign(Waves_.begin(), Waves_.end());
  contents.MaskData = EncodeMask(Mask_);
  contents.PictureJpeg = PictureJpeg_;
  contents.Weather = Weather_;
  contents.Sounds = Sounds_;
  return SerializeProject(contents);
}

TBytes TStudioScene::SceneFileBytes() const {
  std::vector<TBytes> entries = {ProjectBytes(), TBytes{}};
  for (size_t slot = 0; slot < LeadingSlots(); ++slot) {
    if (Wavs_[slot].empty()) {
      throw EQxError("Sound slot " + std::to_string(slot + 1) + " (" + Sounds_[slot].FileNameText() +
                     ") has no WAV to pack: give it its WAV in the Sounds panel, or remove the slot");
    }
    entries.push_back(Wavs_[slot]);
  }
  return SerializePackage(entries);
}

TBytes TStudioScene::ProgramBytes(const TBytes& engine) const {
  TWorkFile program("engine.bin");
  program.Write(engine);
  int32_t headerOffset = 0;
  int32_t entryCount = 0;
  if (FindPackage(program.Path(), headerOffset, entryCount)) {
    throw EQxError("This engine already carries a scene; the engine takes the first one it finds, so use the bare engine");
  }
  TBytes result = engine;
  const TBytes package = SceneFileBytes();
  result.insert(result.end(), package.begin(), package.end());
  return result;
}

size_t TStudioScene::LeadingSlots() const {
  size_t count = 0;
  while (count < Sounds_.size() && Sounds_[count].Used()) ++count;
  return count;
}

void TStudioScene::FillProject(TProject& project) const {
  project.Picture() = Picture_;
  project.Mask() = Mask_;
  for (int i = 0; i < kWaveRegionCount; ++i) project.GetWaveParam(i) = Waves_[static_cast<size_t>(i)];
  project.WeatherParam() = Weather_;
  project.Sounds() = Sounds_;
}

}  // namespace qx
