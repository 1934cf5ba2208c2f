// Loading the demo scene the way the saver does it (find the package in a
// 1 MB program file, extract the project file to a temporary file, load it
// with the engine's loader, delete the file) against decoding the scene's
// main picture alone, which is the part of the load that cannot be avoided.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "BenchDemoProgram.h"
#include "BenchRatios.h"
#include "common/uMessageBox.h"
#include "scene/uJpegImage.h"
#include "scene/uProjectExtractor.h"
#include "scene/uQXProject.h"

namespace qx {
namespace {

using bench::DemoProgram;
using bench::TDemoProgram;

void BM_LoadDemoScene(benchmark::State& state) {
  const TDemoProgram& program = DemoProgram();
  TSilentMessageBox messageBox;
  for (auto _ : state) {
    const std::unique_ptr<TProject> project = bench::LoadDemoProject(program, messageBox);
    if (!project) {
      state.SkipWithError("the demo scene does not load");
      break;
    }
    benchmark::DoNotOptimize(project->Picture().Data());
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
