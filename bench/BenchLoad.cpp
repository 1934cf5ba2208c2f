// Loading the demo scene the way the saver does it (find the package in a
// 1 MB program file, extract the project file to a temporary file, load it
// with the engine's loader, delete the file) against decoding the scene's
// main picture alone, which is the part of the load that cannot be avoided.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "common/uMessageBox.h"
#include "scene/uJpegImage.h"
#include "scene/uProjectExtractor.h"
#include "scene/uQXProject.h"
#include "uByteWriter.h"
#include "uDemoScene.h"
#include "uPackageWriter.h"
#include "uProjectWriter.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

constexpr size_t kProgramSize = 1024 * 1024;

// A 1 MB program of random bytes with the demo scene's package appended,
// built once in a temporary folder that goes when the benchmarks end.
class TDemoProgram {
 public:
  TDemoProgram() {
    Dir_ = fs::temp_directory_path() / ("qxbench-load-" + std::to_string(std::random_device{}()));
    fs::create_directories(Dir_);
    const TProjectFileContents demo = MakeDemoProject(TDemoWeather::None);
    PictureJpeg = demo.PictureJpeg;
    std::mt19937 generator(2024);
    TBytes program(kProgramSize);
    for (uint8_t& byte : program) byte = static_cast<uint8_t>(generator());
    const TBytes package = SerializePackage({SerializeProject(demo), TBytes{}});
    program.insert(program.end(), package.begin(), package.end());
    ProgramFile = (Dir_ / "program.scr").string();
    ProjectFile = (Dir_ / "~QXTemp.QXP").string();
    KeptProjectFile = (Dir_ / "kept.qxp").string();
    WriteFileBytes(ProgramFile, program);
  }
  ~TDemoProgram() {
    std::error_code ignored;
    fs::remove_all(Dir_, ignored);
  }

  std::string ProgramFile;
  std::string ProjectFile;
  std::string KeptProjectFile;
  TBytes PictureJpeg;

 private:
  fs::path Dir_;
};

const TDemoProgram& DemoProgram() {
  static const TDemoProgram program;
  return program;
}

void BM_LoadDemoScene(benchmark::State& state) {
  const TDemoProgram& program = DemoProgram();
  TSilentMessageBox messageBox;
  for (auto _ : state) {
    int32_t headerOffset = 0, entryCount = 0;
    if (!FindPackage(program.ProgramFile, headerOffset, entryCount)) {
      state.SkipWithError("no package");
      break;
    }
    ExtractPackage(program.ProgramFile, headerOffset, {program.ProjectFile});
    TProject project(messageBox);
    if (!project.LoadFromFile(program.ProjectFile)) {
      state.SkipWithError("the demo scene does not load");
      break;
    }
    std::remove(program.ProjectFile.c_str());
    benchmark::DoNotOptimize(project.Picture().Data());
  }
}
BENCHMARK(BM_LoadDemoScene)->Unit(benchmark::kMillisecond);

void BM_DecodeDemoPicture(benchmark::State& state) {
  const TDemoProgram& program = DemoProgram();
  for (auto _ : state) {
    TJpegImage jpeg;
    jpeg.LoadFromBytes(program.PictureJpeg);
    TBitmap picture;
    jpeg.DrawInto(picture);
    benchmark::DoNotOptimize(picture.Data());
  }
}
BENCHMARK(BM_DecodeDemoPicture)->Unit(benchmark::kMillisecond);

// The parts of the whole load, to show where its time goes: extraction
// (with its own package scan) and the project file's load on its own.
void BM_ExtractDemoProject(benchmark::State& state) {
  const TDemoProgram& program = DemoProgram();
  for (auto _ : state) {
    ExtractPackage(program.ProgramFile, {program.ProjectFile});
    std::remove(program.ProjectFile.c_str());
  }
}
BENCHMARK(BM_ExtractDemoProject)->Unit(benchmark::kMillisecond);

void BM_LoadDemoProjectFile(benchmark::State& state) {
  const TDemoProgram& program = DemoProgram();
  ExtractPackage(program.ProgramFile, {program.KeptProjectFile});
  TSilentMessageBox messageBox;
  for (auto _ : state) {
    TProject project(messageBox);
    if (!project.LoadFromFile(program.KeptProjectFile)) {
      state.SkipWithError("the demo scene does not load");
      break;
    }
    benchmark::DoNotOptimize(project.Picture().Data());
  }
}
BENCHMARK(BM_LoadDemoProjectFile)->Unit(benchmark::kMillisecond);

QX_RATIO_GOAL({"Whole demo load vs its picture's JPEG decode (goal: <= 1.3x)", "BM_LoadDemoScene",
               "BM_DecodeDemoPicture", 1.3});

}  // namespace
}  // namespace qx
