// The studio's engine as the page sees it: the scene and its renderer
// bound with embind. Every call that can fail catches the engine's error
// and hands its message back as text ("" on success), so a failure reaches
// the page as an Error with the engine's own words (see js/engine.js).

#include <emscripten/bind.h>

#include <memory>
#include <string>

#include "common/uErrors.h"
#include "common/uMessageBox.h"
#include "common/uSceneBitmap.h"
#include "config/uSettings.h"
#include "making/uWaterFinder.h"
#include "render/uFrameSequence.h"
#include "render/uResizer.h"
#include "scene/uJpegEncoder.h"
#include "scene/uJpegImage.h"
#include "scene/uQXProject.h"
#include "scene/uRecordChecks.h"
#include "scene/uRegionMask.h"
#include "sound/uWaveFile.h"
#include "uStudioPreviewScreen.h"
#include "uStudioScene.h"
#include "uStudioVideo.h"
#include "uVersion.h"

namespace qx {

namespace {

using emscripten::val;

TBytes BytesOf(const std::string& text) { return TBytes(text.begin(), text.end()); }

val View(const TBytes& bytes) { return val(emscripten::typed_memory_view(bytes.size(), bytes.data())); }

// Runs a step; "" when it succeeds, else its message.
template <class TStep>
std::string Guarded(TStep step) {
  try {
    step();
    return {};
  } catch (const std::bad_alloc&) {
    return "The studio's memory is full: the scene is too large for the browser";
  } catch (const std::exception& error) {
    return error.what();
  }
}

// The speeds the saver takes, as its settings table gives them (qxscene
// render and the programs' --speed take the same).
const TSettingInfo& SpeedSetting() { return SettingsTable()[0]; }

// Pixel words (blue in the low byte) as RGBA bytes for an ImageData.
void ToRgba(const TBitmap& bitmap, std::vector<uint32_t>& rgba) {
  rgba.resize(bitmap.PixelCount());
  const TPixel* pixels = bitmap.Data();
  uint32_t* out = rgba.data();
  const size_t count = rgba.size();
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = pixels[i];
    out[i] = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
  }
}

val RgbaView(const std::vector<uint32_t>& rgba) {
  return val(emscripten::typed_memory_view(rgba.size() * 4, reinterpret_cast<const uint8_t*>(rgba.data())));
}

val WaveObject(const TWaveParam& wave) {
  val record = val::object();
  record.set("Amplitude", wave.Amplitude);
  record.set("WaveCount", wave.WaveCount);
  record.set("PhaseStep", wave.PhaseStep);
  record.set("Direction", wave.Direction);
  record.set("Horizontal", wave.Horizontal);
  record.set("Vertical", wave.Vertical);
  record.set("Perspective", wave.Perspective);
  record.set("Period", wave.Period);
  record.set("Jitter", wave.Jitter);
  return record;
}

class TStudioSceneHandle {
 public:
  std::string Open(const std::string& bytes, const std::string& name) {
    return Guarded([&] { Scene_ = TStudioScene::FromFile(BytesOf(bytes), name); });
  }
  std::string FromJpeg(const std::string& bytes, int quality) {
    return Guarded([&] { Scene_ = TStudioScene::FromJpeg(BytesOf(bytes), quality); });
  }
  // A JPEG too large for the scene: decoded scaled down by the decoder
  // itself to fit, then stored as a JPEG of that size.
  std::string FromLargeJpeg(const std::string& bytes, int quality) {
    return Guarded([&] {
      TBytes jpeg;
      {
        const TBitmap picture = DecodeJpegScaledToFit(BytesOf(bytes));
        jpeg = EncodeJpeg(picture, quality);
      }
      Scene_ = TStudioScene::FromJpeg(jpeg, quality);
    });
  }

  int Width() const { return Scene_->Width(); }
  int Height() const { return Scene_->Height(); }
  std::string LastError() const { return LastError_; }

  // The picture's pixel words (blue in the low byte), a view of the
  // scene's own memory: the page converts them, so no second copy of a
  // large photo is made here.
  val PictureWords() const {
    const TBitmap& picture = Scene_->Picture();
    return val(emscripten::typed_memory_view(picture.PixelCount(), picture.Data()));
  }
  val PictureJpeg() const { return View(Scene_->PictureJpeg()); }
  val MaskCodes() {
    Buffer_ = Scene_->MaskCodes();
    return View(Buffer_);
  }
  std::string SetMaskCodes(const std::string& codes) {
    return Guarded([&] { Scene_->SetMaskCodes(BytesOf(codes)); });
  }

  val Wave(int index) const {
    try {
      return WaveObject(Scene_->Wave(index));
    } catch (const EQxError&) {
      return val::null();
    }
  }
  bool WaveLeavesRegionStill(int index) const {
    try {
      return qx::WaveLeavesRegionStill(Scene_->Wave(index));
    } catch (const EQxError&) {
      return false;
    }
  }
  std::string SetWave(int index, int amplitude, int waveCount, int phaseStep, int direction, int horizontal,
                      int vertical, int perspective, int period, int jitter) {
    return Guarded([&] {
      for (const auto& [flag, field] : {std::pair{horizontal, "Horizontal"}, std::pair{vertical, "Vertical"},
                                        std::pair{perspective, "Perspective"}}) {
        if (flag < 0 || flag > 255) throw EQxError(std::string(field) + ": " + std::to_string(flag) + " is not 0 or 1");
      }
      TWaveParam wave;
      wave.Amplitude = amplitude;
      wave.WaveCount = waveCount;
      wave.PhaseStep = phaseStep;
      wave.Direction = direction;
      wave.Horizontal = static_cast<uint8_t>(horizontal);
      wave.Vertical = static_cast<uint8_t>(vertical);
      wave.Perspective = static_cast<uint8_t>(perspective);
      wave.Period = period;
      wave.Jitter = jitter;
      Scene_->SetWave(index, wave);
    });
  }

  val Weather() const {
    const TWeatherParam& weather = Scene_->Weather();
    val record = val::object();
    record.set("Kind", weather.Kind);
    record.set("Count", weather.Count);
    record.set("SpeedIndex", weather.SpeedIndex);
    record.set("Angle", weather.Angle);
    record.set("DropLength", weather.DropLength);
    return record;
  }
  std::string SetWeather(int kind, int count, int speedIndex, int angle, int dropLength) {
    return Guarded([&] { Scene_->SetWeather(TWeatherParam{kind, count, speedIndex, angle, dropLength, 0}); });
  }

  val Sound(int slot) const {
    try {
      const TSoundSlot& sound = Scene_->Sound(slot);
      val record = val::object();
      record.set("FileName", sound.FileNameText());
      record.set("PlayMode", sound.PlayMode);
      record.set("IntervalMin", sound.IntervalMin);
      record.set("IntervalMax", sound.IntervalMax);
      record.set("hasWav", Scene_->HasWav(slot));
      return record;
    } catch (const EQxError&) {
      return val::null();
    }
  }
  std::string SetSound(int slot, const std::string& name, int playMode, int intervalMin, int intervalMax,
                       bool hasWav, const std::string& wav) {
    return Guarded([&] {
      if (name.size() > TSoundSlot::kMaxNameLength) {
        throw EQxError("The sound's name has " + std::to_string(name.size()) + " characters; at most 255 fit");
      }
      TSoundSlot record;
      record.SetFileName(LastNameComponent(name));
      record.PlayMode = playMode;
      record.IntervalMin = intervalMin;
      record.IntervalMax = intervalMax;
      const bool keepWav = !hasWav;
      if (keepWav && record.Used() && !Scene_->HasWav(slot) && !Scene_->Sound(slot).Used()) {
        throw EQxError("Sound slot " + std::to_string(slot + 1) + " needs a WAV file");
      }
      Scene_->SetSound(slot, record, keepWav, BytesOf(wav));
    });
  }
  val SoundWav(int slot) const { return View(Scene_->Wav(slot)); }

  std::string Title() const { return Scene_->Title(); }
  std::string Description() const { return Scene_->Description(); }
  std::string SetTitle(const std::string& text) { return Guarded([&] { Scene_->SetTitle(text); }); }
  std::string SetDescription(const std::string& text) { return Guarded([&] { Scene_->SetDescription(text); }); }

  val ExportProject() {
    LastError_ = Guarded([&] { Buffer_ = Scene_->ProjectBytes(); });
    return View(Buffer_);
  }
  val ExportSceneFile() {
    LastError_ = Guarded([&] { Buffer_ = Scene_->SceneFileBytes(); });
    return View(Buffer_);
  }
  val ExportProgram(const std::string& engine) {
    LastError_ = Guarded([&] { Buffer_ = Scene_->ProgramBytes(BytesOf(engine)); });
    return View(Buffer_);
  }

  // The sound track of a video of that many frames: { sampleRate, channels,
  // samples: Int16Array interleaved }, valid until the next call.
  val SoundTrack(int frames, uint32_t seed) {
    val track = val::object();
    LastError_ = Guarded([&] {
      Track_ = StudioSoundTrack(*Scene_, frames, seed);
      track.set("sampleRate", Track_.Format.SampleRate);
      track.set("channels", Track_.Format.Channels);
      track.set("samples", val(emscripten::typed_memory_view(Track_.Samples.size(), Track_.Samples.data())));
    });
    return track;
  }
  // { exact: frames or null, close: [{ frames, errorDegrees }] }.
  val SeamlessLoops(int speed, int shortest, int longest, int count) {
    val loops = val::object();
    LastError_ = Guarded([&] {
      const TStudioLoops found = StudioLoops(*Scene_, speed, shortest, longest, static_cast<size_t>(count));
      loops.set("exact", found.Exact ? val(static_cast<double>(*found.Exact)) : val::null());
      val close = val::array();
      for (const TLoopChoice& choice : found.Close) {
        val entry = val::object();
        entry.set("frames", static_cast<double>(choice.Frames));
        entry.set("errorDegrees", static_cast<double>(choice.ErrorDegrees));
        close.call<void>("push", entry);
      }
      loops.set("close", close);
    });
    return loops;
  }

  // Every field of the scene's records an export needs mended:
  // [{record: "wave" | "weather" | "sound", index, field, message}].
  val Faults() const {
    val faults = val::array();
    const auto add = [&faults](const char* record, int index, const std::vector<TFieldFault>& found) {
      for (const TFieldFault& fault : found) {
        val entry = val::object();
        entry.set("record", std::string(record));
        entry.set("index", index);
        entry.set("field", fault.Field);
        entry.set("message", fault.Text);
        faults.call<void>("push", entry);
      }
    };
    for (int i = 0; i < kWaveRegionCount; ++i) add("wave", i, WaveFieldFaults(Scene_->Wave(i)));
    add("weather", 0, WeatherFieldFaults(Scene_->Weather()));
    for (int i = 0; i < kSoundSlotCount; ++i) {
      if (Scene_->Sound(i).Used()) add("sound", i, SoundSlotFaults(Scene_->Sound(i)));
    }
    return faults;
  }

  const TStudioScene& Scene() const { return *Scene_; }

 private:
  std::unique_ptr<TStudioScene> Scene_;
  std::string LastError_;
  TBytes Buffer_;
  TWaveData Track_;
};

// The scene's records into a project to render (the picture and mask go
// in separately).
void FillRecords(const TStudioScene& scene, TProject& project) {
  for (int i = 0; i < kWaveRegionCount; ++i) project.GetWaveParam(i) = scene.Wave(i);
  project.WeatherParam() = scene.Weather();
  for (int i = 0; i < kSoundSlotCount; ++i) project.Sounds()[static_cast<size_t>(i)] = scene.Sound(i);
}

class TStudioRenderer {
 public:
  std::string Start(const TStudioSceneHandle& handle, int width, int height, bool stretch, bool proportional,
                    uint32_t seed, int speed) {
    return Guarded([&] {
      const TSettingInfo& speedRule = SpeedSetting();
      if (speed < speedRule.Minimum || speed > speedRule.Maximum) {
        throw EQxError(OutOfRange("speed", speed, speedRule.Minimum, speedRule.Maximum));
      }
      auto project = std::make_unique<TProject>(MessageBox_);
      const TStudioScene& scene = handle.Scene();
      TFrameOptions options;
      if (width > 0 || height > 0) {
        options.ScreenWidth = width;
        options.ScreenHeight = height;
      }
      if (stretch && width > 0 && height > 0) {
        // Fitted straight from the scene, so a large photo is never
        // copied whole for the renderer; the sequence then has nothing
        // left to fit and places the frame as it would have.
        FillRecords(scene, *project);
        FitPicture(proportional, scene.Picture(), scene.Mask(), *project, width, height);
      } else {
        scene.FillProject(*project);
        options.Stretch = stretch;
        options.Proportional = proportional;
      }
      options.Speed = speed;
      options.Seed = seed;
      Frames_.reset();
      Frames_ = std::make_unique<TFrameSequence>(*project, options);
      Project_ = std::move(project);
    });
  }

  std::string Advance(int count) {
    return Guarded([&] {
      for (int i = 0; i < count; ++i) Frames_->Advance();
    });
  }

  val Next() {
    LastError_ = Guarded([&] {
      Frames_->Advance();
      ToRgba(Frames_->Screen(), Rgba_);
    });
    return RgbaView(Rgba_);
  }

  // The next frame on the preview's screen, converting only the rows that
  // changed: the screen rows to draw again, as pairs of first row and row
  // past the last (none when the frame is the last one again).
  val NextOnScreen() {
    LastError_ = Guarded([&] {
      Frames_->Advance();
      PrepareScreen();
      Screen_.Show(Frames_->Frame(), Frames_->ChangedRows());
    });
    return val(emscripten::typed_memory_view(Screen_.DrawnRows().size(), Screen_.DrawnRows().data()));
  }
  // The still picture on the preview's screen, as the saver places it;
  // the next frame is drawn whole again.
  val StillOnScreen() {
    LastError_ = Guarded([&] {
      PrepareScreen();
      Screen_.ShowWhole(Project_->Picture());
    });
    return val(emscripten::typed_memory_view(Screen_.DrawnRows().size(), Screen_.DrawnRows().data()));
  }
  // The last frame again on the preview's screen, whole (after the still).
  val FrameOnScreen() {
    LastError_ = Guarded([&] {
      PrepareScreen();
      Screen_.ShowWhole(Frames_->Frame());
    });
    return val(emscripten::typed_memory_view(Screen_.DrawnRows().size(), Screen_.DrawnRows().data()));
  }
  // The preview's screen, RGBA bytes; the view lasts until the engine's
  // memory grows, so the page asks again after each frame.
  val ScreenPixels() const { return RgbaView(Screen_.Pixels()); }

  int Width() const { return Frames_->ScreenWidth(); }
  int Height() const { return Frames_->ScreenHeight(); }
  int Frame() const { return Frames_->FramesRendered(); }
  std::string LastError() const { return LastError_; }

 private:
  TSilentMessageBox MessageBox_;
  std::unique_ptr<TProject> Project_;
  std::unique_ptr<TFrameSequence> Frames_;
  std::vector<uint32_t> Rgba_;
  TPreviewScreen Screen_;
  std::string LastError_;

  void PrepareScreen() {
    if (Screen_.Width() != Width() || Screen_.Height() != Height()) Screen_.Reset(Width(), Height());
  }
};

val Limits() {
  val limits = val::object();
  limits.set("maxSide", TBitmap::kMaxSide);
  limits.set("maxPixels", static_cast<double>(TBitmap::kMaxPixels));
  limits.set("minSpeed", SpeedSetting().Minimum);
  limits.set("maxSpeed", SpeedSetting().Maximum);
  return limits;
}

val RulesObject(const std::vector<TFieldRule>& rules) {
  val list = val::array();
  for (const TFieldRule& rule : rules) {
    val entry = val::object();
    entry.set("name", std::string(rule.Name));
    entry.set("min", static_cast<double>(rule.Min));
    entry.set("max", static_cast<double>(rule.Max));
    list.call<void>("push", entry);
  }
  return list;
}

// The ranges of every record field, the same the engine and qxscene build hold them to.
val RecordRules() {
  val rules = val::object();
  rules.set("wave", RulesObject(WaveFieldRules()));
  rules.set("weather", RulesObject(WeatherFieldRules()));
  rules.set("sound", RulesObject(SoundFieldRules()));
  return rules;
}

val MaskColorWords() {
  val colors = val::array();
  for (const TPixel color : MaskColors) colors.call<void>("push", color);
  return colors;
}

val TypicalWave() { return WaveObject(TypicalWaveParam()); }

val CheckWav(const std::string& bytes) {
  val info = val::object();
  const std::string error = Guarded([&] {
    const TWaveData wave = DecodeWave(BytesOf(bytes), "The sound", TAudioFormat{});
    info.set("seconds", static_cast<double>(wave.Frames()) / wave.Format.SampleRate);
  });
  info.set("error", error);
  return info;
}

std::string Version() { return kVersion; }

int ThumbnailQuality() { return kStudioThumbnailQuality; }

}  // namespace

EMSCRIPTEN_BINDINGS(quellmoor_studio) {
  using namespace emscripten;
  function("limits", &Limits);
  function("recordRules", &RecordRules);
  function("maskColors", &MaskColorWords);
  function("typicalWave", &TypicalWave);
  function("checkWav", &CheckWav);
  function("version", &Version);
  function("thumbnailQuality", &ThumbnailQuality);
  class_<TStudioSceneHandle>("StudioScene")
      .constructor<>()
      .function("open", &TStudioSceneHandle::Open)
      .function("fromJpeg", &TStudioSceneHandle::FromJpeg)
      .function("fromLargeJpeg", &TStudioSceneHandle::FromLargeJpeg)
      .function("width", &TStudioSceneHandle::Width)
      .function("height", &TStudioSceneHandle::Height)
      .function("lastError", &TStudioSceneHandle::LastError)
      .function("pictureWords", &TStudioSceneHandle::PictureWords)
      .function("pictureJpeg", &TStudioSceneHandle::PictureJpeg)
      .function("maskCodes", &TStudioSceneHandle::MaskCodes)
      .function("setMaskCodes", &TStudioSceneHandle::SetMaskCodes)
      .function("wave", &TStudioSceneHandle::Wave)
      .function("setWave", &TStudioSceneHandle::SetWave)
      .function("waveLeavesRegionStill", &TStudioSceneHandle::WaveLeavesRegionStill)
      .function("weather", &TStudioSceneHandle::Weather)
      .function("setWeather", &TStudioSceneHandle::SetWeather)
      .function("sound", &TStudioSceneHandle::Sound)
      .function("setSound", &TStudioSceneHandle::SetSound)
      .function("soundWav", &TStudioSceneHandle::SoundWav)
      .function("title", &TStudioSceneHandle::Title)
      .function("description", &TStudioSceneHandle::Description)
      .function("setTitle", &TStudioSceneHandle::SetTitle)
      .function("setDescription", &TStudioSceneHandle::SetDescription)
      .function("exportProject", &TStudioSceneHandle::ExportProject)
      .function("exportSceneFile", &TStudioSceneHandle::ExportSceneFile)
      .function("exportProgram", &TStudioSceneHandle::ExportProgram)
      .function("soundTrack", &TStudioSceneHandle::SoundTrack)
      .function("seamlessLoops", &TStudioSceneHandle::SeamlessLoops)
      .function("faults", &TStudioSceneHandle::Faults);
  class_<TStudioRenderer>("StudioRenderer")
      .constructor<>()
      .function("start", &TStudioRenderer::Start)
      .function("advance", &TStudioRenderer::Advance)
      .function("next", &TStudioRenderer::Next)
      .function("nextOnScreen", &TStudioRenderer::NextOnScreen)
      .function("stillOnScreen", &TStudioRenderer::StillOnScreen)
      .function("frameOnScreen", &TStudioRenderer::FrameOnScreen)
      .function("screenPixels", &TStudioRenderer::ScreenPixels)
      .function("width", &TStudioRenderer::Width)
      .function("height", &TStudioRenderer::Height)
      .function("frame", &TStudioRenderer::Frame)
      .function("lastError", &TStudioRenderer::LastError);
}

// --- Water found from taps (making/uWaterFinder.h) ---

namespace {

// Taps as a flat array [x0, y0, x1, y1, ...] of whole picture pixels.
std::vector<TTap> TapsOf(const val& flat) {
  const std::vector<int32_t> numbers = emscripten::vecFromJSArray<int32_t>(flat);
  std::vector<TTap> taps;
  for (size_t i = 0; i + 1 < numbers.size(); i += 2) taps.push_back({numbers[i], numbers[i + 1]});
  return taps;
}

// { error: "", mask: Uint8Array of width*height, 1 for water } or { error }.
val FindWaterInScene(const TStudioSceneHandle& scene, const val& water, const val& notWater) {
  val result = val::object();
  TWaterMask mask;
  const std::string error = Guarded([&] { mask = FindWater(scene.Scene().Picture(), {TapsOf(water), TapsOf(notWater)}); });
  result.set("error", error);
  if (error.empty()) {
    const val view(emscripten::typed_memory_view(mask.Pixels.size(), mask.Pixels.data()));
    result.set("mask", val::global("Uint8Array").new_(view));
  }
  return result;
}

}  // namespace

EMSCRIPTEN_BINDINGS(quellmoor_find_water) { emscripten::function("findWater", &FindWaterInScene); }

}  // namespace qx
