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
#include "render/uFrameSequence.h"
#include "scene/uQXProject.h"
#include "scene/uRegionMask.h"
#include "sound/uWaveFile.h"
#include "uStudioScene.h"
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

  int Width() const { return Scene_->Width(); }
  int Height() const { return Scene_->Height(); }
  std::string LastError() const { return LastError_; }

  val PictureRgba() {
    LastError_ = Guarded([&] { ToRgba(Scene_->Picture(), Rgba_); });
    return RgbaView(Rgba_);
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
      record.SetFileName(name);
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
  val ExportProgram(const std::string& engine) {
    LastError_ = Guarded([&] { Buffer_ = Scene_->ProgramBytes(BytesOf(engine)); });
    return View(Buffer_);
  }

  const TStudioScene& Scene() const { return *Scene_; }

 private:
  std::unique_ptr<TStudioScene> Scene_;
  std::string LastError_;
  TBytes Buffer_;
  std::vector<uint32_t> Rgba_;
};

class TStudioRenderer {
 public:
  std::string Start(const TStudioSceneHandle& handle, int width, int height, bool stretch, bool proportional,
                    uint32_t seed, int speed) {
    return Guarded([&] {
      auto project = std::make_unique<TProject>(MessageBox_);
      handle.Scene().FillProject(*project);
      TFrameOptions options;
      if (width > 0 || height > 0) {
        options.ScreenWidth = width;
        options.ScreenHeight = height;
      }
      options.Stretch = stretch;
      options.Proportional = proportional;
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

  int Width() const { return Frames_->ScreenWidth(); }
  int Height() const { return Frames_->ScreenHeight(); }
  int Frame() const { return Frames_->FramesRendered(); }
  std::string LastError() const { return LastError_; }

 private:
  TSilentMessageBox MessageBox_;
  std::unique_ptr<TProject> Project_;
  std::unique_ptr<TFrameSequence> Frames_;
  std::vector<uint32_t> Rgba_;
  std::string LastError_;
};

val Limits() {
  val limits = val::object();
  limits.set("maxSide", TBitmap::kMaxSide);
  limits.set("maxPixels", static_cast<double>(TBitmap::kMaxPixels));
  return limits;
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
  function("maskColors", &MaskColorWords);
  function("typicalWave", &TypicalWave);
  function("checkWav", &CheckWav);
  function("version", &Version);
  function("thumbnailQuality", &ThumbnailQuality);
  class_<TStudioSceneHandle>("StudioScene")
      .constructor<>()
      .function("open", &TStudioSceneHandle::Open)
      .function("fromJpeg", &TStudioSceneHandle::FromJpeg)
      .function("width", &TStudioSceneHandle::Width)
      .function("height", &TStudioSceneHandle::Height)
      .function("lastError", &TStudioSceneHandle::LastError)
      .function("pictureRgba", &TStudioSceneHandle::PictureRgba)
      .function("pictureJpeg", &TStudioSceneHandle::PictureJpeg)
      .function("maskCodes", &TStudioSceneHandle::MaskCodes)
      .function("setMaskCodes", &TStudioSceneHandle::SetMaskCodes)
      .function("wave", &TStudioSceneHandle::Wave)
      .function("setWave", &TStudioSceneHandle::SetWave)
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
      .function("exportProgram", &TStudioSceneHandle::ExportProgram);
  class_<TStudioRenderer>("StudioRenderer")
      .constructor<>()
      .function("start", &TStudioRenderer::Start)
      .function("advance", &TStudioRenderer::Advance)
      .function("next", &TStudioRenderer::Next)
      .function("width", &TStudioRenderer::Width)
      .function("height", &TStudioRenderer::Height)
      .function("frame", &TStudioRenderer::Frame)
      .function("lastError", &TStudioRenderer::LastError);
}

}  // namespace qx
