#include "BenchDemoProgram.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <system_error>

#include "BenchSaverSeams.h"
#include "scene/uPackageWriter.h"
#include "scene/uProjectWriter.h"
#include "scene/uQXProject.h"
#include "scene/uSceneLoad.h"
#include "uDemoScene.h"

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
  const TSceneSource scene = ClassifySceneFile(program.ProgramFile);
  if (SceneFileKindOf(scene) != TSceneFileKind::Program) return nullptr;
  static test::TDirectoryTempFiles tempFiles;
  std::vector<std::string> targetNames = {program.ProjectFile, std::string()};
  auto project = std::make_unique<TProject>(messageBox);
  if (ExtractAndLoad(scene, tempFiles, targetNames, *project) != TSceneLoadResult::Loaded) return nullptr;
  return project;
}

}  // namespace qx::bench
