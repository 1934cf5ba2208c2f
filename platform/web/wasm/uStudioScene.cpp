#include "uStudioScene.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/uErrors.h"
#include "common/uMessageBox.h"
#include "scene/uJpegEncoder.h"
#include "scene/uJpegImage.h"
#include "scene/uPackageWriter.h"
#include "scene/uProjectExtractor.h"
#include "scene/uProjectFileReader.h"
#include "scene/uProjectWriter.h"
#include "scene/uQXProject.h"
#include "scene/uRecordChecks.h"
#include "scene/uRegionMask.h"
#include "scene/uThumbnail.h"
#include "sound/uWaveFile.h"

namespace qx {

namespace {

constexpr size_t kMaxTitleBytes = 255;
constexpr size_t kMaxDescriptionBytes = 4096;

// The module's in-memory file system holds what the engine's readers read.
const std::filesystem::path kWorkDir = "/studio-work";

// Keeps the first failure the project load shows, as the saver would show it.
class TCapturingMessageBox : public IMessageBox {
 public:
  void Show(const std::string&, const std::string& text, TMessageIcon) override {
    if (Text.empty()) Text = text;
  }
  std::string Text;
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
  bool Exists() const { return std::filesystem::exists(Path_); }
  TBytes Read() const {
    std::ifstream in(Path_, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string Path_;
};

bool IsProjectFile(const TBytes& bytes) {
  return bytes.size() >= ProjectSignature.size() &&
         std::equal(ProjectSignature.begin(), ProjectSignature.end(), bytes.begin());
}

void CheckWav(const TBytes& wav, const std::string& name) {
  DecodeWave(wav, name, TAudioFormat{});  // raises EWaveFileError with the reader's reason
}

TBitmap NormalizedMask(const TBitmap& decoded, int32_t width, int32_t height) {
  TBitmap mask(width, height, 0);
  for (int32_t y = 0; y < height && y < decoded.Height(); ++y) {
    for (int32_t x = 0; x < width && x < decoded.Width(); ++x) {
      mask.SetPixel(x, y, CodeToColor(ColorToCode(decoded.Pixel(x, y))));
    }
  }
  return mask;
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
  TWorkFile project("~QXTemp.QXP");
  std::vector<std::unique_ptr<TWorkFile>> sounds;
  std::string projectPath = input.Path();
  input.Write(bytes);
  if (!IsProjectFile(bytes)) {
    int32_t headerOffset = 0;
    int32_t entryCount = 0;
    if (!FindPackage(input.Path(), headerOffset, entryCount)) {
      throw EQxError(name + " holds no scene: it is neither a project file nor a program with a scene package");
    }
    std::vector<std::string> targets = {project.Path(), ""};
    for (int k = 0; k < kSoundSlotCount; ++k) {
      sounds.push_back(std::make_unique<TWorkFile>("~QXSnd" + std::to_string(k + 2) + ".wav"));
      targets.push_back(sounds.back()->Path());
    }
    ExtractPackage(input.Path(), headerOffset, targets);
    if (!project.Exists()) throw EQxError(name + ": its scene package holds no project file");
    projectPath = project.Path();
  }

  TFileLoader loader;
  try {
    loader.ReadProject(projectPath);
  } catch (const EQxError& error) {
    throw EQxError(name + ": " + error.what());
  }
  TCapturingMessageBox box;
  TProject loaded(box);
  if (!loaded.LoadFromFile(projectPath)) throw EQxError(name + ": " + box.Text);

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
  for (size_t slot = 0; slot < scene->LeadingSlots() && slot < sounds.size(); ++slot) {
    if (sounds[slot]->Exists()) scene->Wavs_[slot] = sounds[slot]->Read();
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
  if (const std::string fault = WaveRecordFault(wave); !fault.empty()) throw EQxError(fault);
  const TWaveParam kept = target;
  target = wave;
  target.Reserved1 = kept.Reserved1;
  target.Reserved2 = kept.Reserved2;
}

void TStudioScene::SetWeather(const TWeatherParam& weather) {
  if (const std::string fault = WeatherRecordFault(weather); !fault.empty()) throw EQxError(fault);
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
  if (const std::string fault = SoundSlotFault(record); !fault.empty()) throw EQxError(fault);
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

TBytes TStudioScene::ProgramBytes(const TBytes& engine) const {
  TWorkFile program("engine.bin");
  program.Write(engine);
  int32_t headerOffset = 0;
  int32_t entryCount = 0;
  if (FindPackage(program.Path(), headerOffset, entryCount)) {
    throw EQxError("This engine already carries a scene; the engine takes the first one it finds, so use the bare engine");
  }
  std::vector<TBytes> entries = {ProjectBytes(), TBytes{}};
  for (size_t slot = 0; slot < LeadingSlots(); ++slot) {
    if (Wavs_[slot].empty()) {
      throw EQxError("Sound slot " + std::to_string(slot + 1) + " (" + Sounds_[slot].FileNameText() +
                     ") has no WAV to pack");
    }
    entries.push_back(Wavs_[slot]);
  }
  TBytes result = engine;
  const TBytes package = SerializePackage(entries);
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
