// qxscene demo: writes the built-in demo scene, its weather variants and
// their sounds, each scene with its sounds as a scene file, and packs them
// onto an engine when asked.

#include <cstdio>
#include <filesystem>

#include "common/uErrors.h"
#include "scene/uPackageWriter.h"
#include "scene/uProjectExtractor.h"
#include "uCommands.h"
#include "uDemoScene.h"
#include "uDemoSounds.h"
#include "uImageIO.h"
#include "uRecordJson.h"

namespace qx::tool {

namespace {

// The options Run reads; their spellings, values and repeats.
const TOptionTable kOptions = {
    {.Name = "--sources", .Help =
        "also write demo-picture.png, demo-mask.png and demo.json, a\n"
        "scene description that 'qxscene build' turns into demo.qxp"},
    {.Name = "--pack", .ValueName = "ENGINE", .Help =
        "also write each scene packed with its sounds onto the\n"
        "program ENGINE, named after the scene with ENGINE's\n"
        "extension: demo, demo-snow, demo-rain (demo.scr, ... for\n"
        "an ENGINE named .scr)"},
};

// The --help text: what comes before the options, their rows from the table, what comes after.
std::string Usage() {
  return "usage: qxscene demo DIR [--sources] [--pack ENGINE]\n"
         "\n"
         "Writes the built-in demo scene into DIR (created if needed): demo.qxp,\n"
         "demo-snow.qxp (snow) and demo-rain.qxp (rain), and their sounds:\n"
         "lake-water.wav (a loop), lake-birds.wav (now and then) and lake-bell.wav\n"
         "(every 25 s) for the lake, snow-wind.wav (a loop) for the snow, rain.wav\n"
         "(a loop) and rain-thunder.wav (now and then) for the rain; and each scene\n"
         "with its sounds as a scene file: demo.qxs, demo-snow.qxs, demo-rain.qxs.\n"
         "Every run writes the same bytes.\n"
         "\n" +
         OptionsHelp(kOptions, 18);
}

struct TVariant {
  TDemoWeather Weather;
  const char* Name;
};

constexpr TVariant kVariants[] = {
    {TDemoWeather::None, "demo"}, {TDemoWeather::Snow, "demo-snow"}, {TDemoWeather::Rain, "demo-rain"}};

void WriteSources(const std::filesystem::path& dir) {
  WritePngFile(PaintDemoPicture(), (dir / "demo-picture.png").string());
  WritePngFile(PaintDemoMask(), (dir / "demo-mask.png").string());
  const TProjectFileContents demo = MakeDemoProject(TDemoWeather::None);
  TJson description = {{"Title", demo.Title},
                       {"Description", demo.Description},
                       {"Picture", "demo-picture.png"},
                       {"Mask", "demo-mask.png"},
                       {"JpegQuality", 90},
                       {"Waves", TJson::array()},
                       {"Sounds", TJson::array()}};
  for (const TWaveParam& wave : demo.WaveParams) description["Waves"].push_back(WaveToJson(wave));
  for (const TSoundSlot& slot : *demo.Sounds) {
    if (slot.Used()) description["Sounds"].push_back(SoundToJson(slot));
  }
  const std::string text = description.dump(2) + "\n";
  WriteFileBytes((dir / "demo.json").string(), TBytes(text.begin(), text.end()));
}

// The engine's bytes, refused when it already carries a package: the engine
// would find that one first.
TBytes ReadEngine(const std::string& engine) {
  TBytes bytes = ReadFileBytes(engine);
  int32_t headerOffset = 0, entryCount = 0;
  if (FindPackage(engine, headerOffset, entryCount)) {
    throw EQxError(engine + " already carries a scene package; pack the bare engine");
  }
  return bytes;
}

// The package of one scene: the project, the unused entry, the sounds in
// slot order.
TBytes ScenePackage(const TBytes& project, TDemoWeather weather) {
  std::vector<TBytes> entries = {project, {}};
  for (const TDemoSound& sound : DemoSounds(weather)) entries.push_back(MakeDemoSoundFile(sound.Kind));
  return SerializePackage(entries);
}

void WritePacked(const std::filesystem::path& file, TBytes program, const TBytes& package,
                 const std::string& engine) {
  program.insert(program.end(), package.begin(), package.end());
  WriteFileBytes(file.string(), program);
  std::error_code ignored;
  std::filesystem::permissions(file, std::filesystem::status(engine).permissions(), ignored);
}

int Run(TArguments& arguments) {
  const bool sources = arguments.TakeFlag("--sources");
  const auto engine = arguments.TakeValue("--pack");
  const std::filesystem::path dir = ExpectPositionals(arguments, 1, "one DIR")[0];
  const TBytes engineBytes = engine ? ReadEngine(*engine) : TBytes{};
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) throw EQxError("Cannot create " + dir.string() + ": " + error.message());
  for (const TVariant& variant : kVariants) {
    const std::filesystem::path project = dir / (std::string(variant.Name) + ".qxp");
    std::fprintf(stderr, "qxscene demo: painting %s\n", project.string().c_str());
    const TBytes projectBytes = SerializeProject(MakeDemoProject(variant.Weather));
    WriteFileBytes(project.string(), projectBytes);
    for (const TDemoSound& sound : DemoSounds(variant.Weather)) {
      WriteFileBytes((dir / sound.FileName).string(), MakeDemoSoundFile(sound.Kind));
    }
    const TBytes package = ScenePackage(projectBytes, variant.Weather);
    WriteFileBytes((dir / (std::string(variant.Name) + ".qxs")).string(), package);
    if (engine) {
      const std::filesystem::path packed =
          dir / (variant.Name + std::filesystem::path(*engine).extension().string());
      std::fprintf(stderr, "qxscene demo: packing %s\n", packed.string().c_str());
      WritePacked(packed, engineBytes, package, *engine);
    }
  }
  if (sources) WriteSources(dir);
  return 0;
}

}  // namespace

const TCommand DemoCommand = {"demo", "write the built-in demo scene, its snow and rain variants and their sounds",
                              Usage, &kOptions, Run};

}  // namespace qx::tool
