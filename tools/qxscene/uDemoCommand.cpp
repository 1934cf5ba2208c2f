// qxscene demo: writes the built-in demo scene and its weather variants.

#include <cstdio>
#include <filesystem>

#include "common/uErrors.h"
#include "uCommands.h"
#include "uDemoScene.h"
#include "uImageIO.h"
#include "uRecordJson.h"

namespace qx::tool {

namespace {

constexpr const char* kUsage =
    "usage: qxscene demo DIR [--sources]\n"
    "\n"
    "Writes the built-in demo scene into DIR (created if needed): demo.qxp,\n"
    "demo-snow.qxp (snow) and demo-rain.qxp (rain). Every run writes the same\n"
    "bytes.\n"
    "\n"
    "  --sources   also write demo-picture.png, demo-mask.png and demo.json, a\n"
    "              scene description that 'qxscene build' turns into demo.qxp\n";

struct TVariant {
  TDemoWeather Weather;
  const char* FileName;
};

constexpr TVariant kVariants[] = {
    {TDemoWeather::None, "demo.qxp"}, {TDemoWeather::Snow, "demo-snow.qxp"}, {TDemoWeather::Rain, "demo-rain.qxp"}};

void WriteSources(const std::filesystem::path& dir) {
  WritePngFile(PaintDemoPicture(), (dir / "demo-picture.png").string());
  WritePngFile(PaintDemoMask(), (dir / "demo-mask.png").string());
  const TProjectFileContents demo = MakeDemoProject(TDemoWeather::None);
  TJson description = {{"Title", demo.Title},
                       {"Description", demo.Description},
                       {"Picture", "demo-picture.png"},
                       {"Mask", "demo-mask.png"},
                       {"JpegQuality", 90},
                       {"Waves", TJson::array()}};
  for (const TWaveParam& wave : demo.WaveParams) description["Waves"].push_back(WaveToJson(wave));
  const std::string text = description.dump(2) + "\n";
  WriteFileBytes((dir / "demo.json").string(), TBytes(text.begin(), text.end()));
}

int Run(TArguments& arguments) {
  const bool sources = arguments.TakeFlag("--sources");
  const std::filesystem::path dir = ExpectPositionals(arguments, 1, "one DIR")[0];
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) throw EQxError("Cannot create " + dir.string() + ": " + error.message());
  for (const TVariant& variant : kVariants) {
    const std::string file = (dir / variant.FileName).string();
    std::fprintf(stderr, "qxscene demo: painting %s\n", file.c_str());
    WriteFileBytes(file, SerializeProject(MakeDemoProject(variant.Weather)));
  }
  if (sources) WriteSources(dir);
  return 0;
}

}  // namespace

const TCommand DemoCommand = {"demo", "write the built-in demo scene and its snow and rain variants", kUsage, Run};

}  // namespace qx::tool
