#include "BenchDemoProgram.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <system_error>

#include "scene/uProjectExtractor.h"
#include "scene/uQXProject.h"
#include "uDemoScene.h"
#include "scene/uPackageWriter.h"
#include "scene/uProjectWriter.h"

namespace qx::bench {

namespace fs = std::filesystem;

namespace {
constexpr size_t kProgramSize = 1024 * 1024;
}  // namespace

TDemoProgram::TDemoProgram() {
  const TProjectFileContents demo = MakeDemoProject(TDemoWeather::None);
  PictureJpeg = demo.PictureJpeg;
  std::mt19937 generator(2024);
  TBytes program(kProgramSize);
  for (uint8_t& byte : program) byte = static_cast<uint8_t>(generator());
  const TBytes package = SerializePackage({SerializeProject(demo), TBytes{}});
  program.insert(program.end(), package.begin(), package.end());
  ProgramFile = Dir_.File("program.scr");
  ProjectFile = Dir_.File("~QXTemp.QXP");
  KeptProjectFile = Dir_.File("kept.qxp");
  WriteFileBytes(ProgramFile, program);
}

TDemoProgram::~TDemoProgram() = default;

const TDemoProgram& DemoProgram() {
  static const TDemoProgram program;
  return program;
}

std::unique_ptr<TProject> LoadDemoProject(const TDemoProgram& program, IMessageBox& messageBox) {
  int32_t headerOffset = 0;
  int32_t entryCount = 0;
  if (!FindPackage(program.ProgramFile, headerOffset, entryCount)) return nullptr;
  ExtractPackage(program.ProgramFile, headerOffset, {program.ProjectFile, std::string()});
  auto project = std::make_unique<TProject>(messageBox);
  const bool loaded = project->LoadFromFile(program.ProjectFile);
  std::remove(program.ProjectFile.c_str());
  if (!loaded) return nullptr;
  return project;
}

}  // namespace qx::bench
