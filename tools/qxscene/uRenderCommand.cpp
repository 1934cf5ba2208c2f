// qxscene render: frames of a scene, rendered by the engine's own generator.

#include <cstdio>
#include <filesystem>
#include <optional>

#include "common/uErrors.h"
#include "config/uSettingsOptions.h"
#include "render/uFrameSequence.h"
#include "uCommands.h"
#include "uImageIO.h"
#include "uSceneFile.h"

namespace qx::tool {

namespace {

// The options Run reads; their spellings, values and repeats.
const TOptionTable kOptions = {
    {.Name = "--frames", .ValueName = "N", .Help = "frames to render, 1 to 100000"},
    {.Name = "--out", .Alias = "-o", .ValueName = "FILE", .Help = "write the last frame to FILE"},
    {.Name = "--every", .ValueName = "K", .Help = "with --out-dir: write every K-th frame; DIR/frame-0001.png"},
    {.Name = "--out-dir", .ValueName = "DIR", .Help = "holds frame K, frame-0002.png frame 2K, and so on"},
    {.Name = "--size", .ValueName = "WxH", .Help =
        "a screen of that size: the frame is placed on it as the\n"
        "saver places it, black around it"},
    {.Name = "--stretch", .Help = "with --size: fit the picture to the screen first"},
    {.Name = "--proportional", .Help = "with --stretch: keep the picture's aspect ratio"},
    {.Name = "--speed", .ValueName = "P", .Help = "animation speed in percent, 10 to 500 (default 100)"},
    {.Name = "--seed", .ValueName = "S", .Help =
        "a fixed seed for the jitter and the weather, so that\n"
        "every run renders the same frames"},
};

// The --help text: what comes before the options, their rows from the table, what comes after.
std::string Usage() {
  return "usage: qxscene render FILE --frames N --out FRAME.png [options]\n"
         "       qxscene render FILE --frames N --every K --out-dir DIR [options]\n"
         "\n"
         "Loads FILE (a project file, a scene file or a program with a scene\n"
         "package), runs the engine's wave generator with the scene's weather,\n"
         "renders N frames and writes the last one as PNG.\n"
         "\n" +
         OptionsHelp(kOptions, 18);
}

struct TRenderOptions {
  std::string File;
  int32_t Frames = 0;
  std::optional<std::string> Out;
  int32_t Every = 0;
  std::optional<std::string> OutDir;
  std::optional<TSize> Screen;
  bool Stretch = false;
  bool Proportional = false;
  int32_t Speed = 100;
  std::optional<uint32_t> Seed;
};

// The saver's own range and message: a speed it refuses renders nowhere.
int32_t SpeedValue(const std::string& text) {
  try {
    return IntegerSettingOptionValue("Speed", text);
  } catch (const ESettingsOptionError& error) {
    throw EUsageError(error.what());
  }
}

TRenderOptions ReadOptions(TArguments& arguments) {
  TRenderOptions options;
  const auto frames = arguments.TakeValue("--frames");
  options.Out = arguments.TakeValue("--out");
  const auto every = arguments.TakeValue("--every");
  options.OutDir = arguments.TakeValue("--out-dir");
  if (const auto size = arguments.TakeValue("--size")) options.Screen = ParseSize(*size, "--size");
  options.Stretch = arguments.TakeFlag("--stretch");
  options.Proportional = arguments.TakeFlag("--proportional");
  if (const auto speed = arguments.TakeValue("--speed")) options.Speed = SpeedValue(*speed);
  if (const auto seed = arguments.TakeValue("--seed")) {
    options.Seed = static_cast<uint32_t>(ParseInt32(*seed, "--seed", 0, INT32_MAX));
  }
  options.File = ExpectPositionals(arguments, 1, "one FILE")[0];

  if (!frames) throw EUsageError("--frames N is missing");
  options.Frames = ParseInt32(*frames, "--frames", 1, 100000);
  if (every.has_value() != options.OutDir.has_value()) throw EUsageError("--every and --out-dir go together");
  if (every) options.Every = ParseInt32(*every, "--every", 1, 100000);
  if (!options.Out && !options.OutDir) throw EUsageError("nothing to write: give --out FILE or --every K --out-dir DIR");
  if (options.Stretch && !options.Screen) throw EUsageError("--stretch needs --size WxH");
  if (options.Screen && !TBitmap::SizeAllowed(options.Screen->Width, options.Screen->Height)) {
    throw EUsageError("--size " + std::to_string(options.Screen->Width) + "x" +
                      std::to_string(options.Screen->Height) + " is larger than a frame may be");
  }
  if (options.Proportional && !options.Stretch) throw EUsageError("--proportional only works with --stretch");
  return options;
}

// Runs a step of the generator; its failures are named after the scene.
template <class TStep>
void Guarded(const std::string& file, TStep step) {
  try {
    step();
  } catch (const EQxError& error) {
    throw EQxError(file + ": cannot render: " + error.what());
  }
}

void RenderFrames(TFrameSequence& frames, const TRenderOptions& options) {
  const int32_t progressStep = options.Frames >= 100 ? options.Frames / 10 : 0;
  int32_t written = 0;
  for (int32_t frame = 1; frame <= options.Frames; ++frame) {
    Guarded(options.File, [&frames] { frames.Advance(); });
    if (options.OutDir && frame % options.Every == 0) {
      char name[32];
      std::snprintf(name, sizeof name, "frame-%04d.png", ++written);
      WritePngFile(frames.Screen(), (std::filesystem::path(*options.OutDir) / name).string());
    }
    if (progressStep > 0 && frame % progressStep == 0) {
      std::fprintf(stderr, "qxscene render: frame %d of %d\n", frame, options.Frames);
    }
  }
}

int Run(TArguments& arguments) {
  const TRenderOptions options = ReadOptions(arguments);
  if (options.OutDir) {
    std::error_code error;
    std::filesystem::create_directories(*options.OutDir, error);
    if (error) throw EQxError("Cannot create " + *options.OutDir + ": " + error.message());
  }
  TStderrMessageBox messageBox;
  TLoadedScene scene = LoadScene(options.File, messageBox);
  TFrameOptions frameOptions;
  if (options.Screen) {
    frameOptions.ScreenWidth = options.Screen->Width;
    frameOptions.ScreenHeight = options.Screen->Height;
  }
  frameOptions.Stretch = options.Stretch;
  frameOptions.Proportional = options.Proportional;
  frameOptions.Speed = options.Speed;
  frameOptions.Seed = options.Seed;
  std::optional<TFrameSequence> frames;
  Guarded(options.File, [&frames, &scene, &frameOptions] { frames.emplace(*scene.Project, frameOptions); });
  RenderFrames(*frames, options);
  if (options.Out) WritePngFile(frames->Screen(), *options.Out);
  return 0;
}

}  // namespace

const TCommand RenderCommand = {"render", "render frames of a scene with the engine's wave generator",
                                Usage, &kOptions, Run};

}  // namespace qx::tool
