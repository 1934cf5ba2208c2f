#pragma once
// A 1 MB program of random bytes with the demo scene's package appended
// (the project file and an empty second entry), built once per benchmark
// run in a temporary folder that goes when the benchmarks end.

#include <filesystem>
#include <memory>
#include <string>

#include "scene/uByteWriter.h"
#include "uScratchDir.h"

namespace qx {
class IMessageBox;
class TProject;
}  // namespace qx

namespace qx::bench {

class TDemoProgram {
 public:
  TDemoProgram();
  ~TDemoProgram();
  TDemoProgram(const TDemoProgram&) = delete;
  TDemoProgram& operator=(const TDemoProgram&) = delete;

  std::string ProgramFile;
  // Where the project file is extracted to, and a copy that stays.
  std::string ProjectFile;
  std::string KeptProjectFile;
  TBytes PictureJpeg;

 private:
  TScratchDir Dir_{"qxbench-demo-"};
};

const TDemoProgram& DemoProgram();

// The demo scene loaded the way the saver loads it: the package found in
// the program, the project file extracted, loaded and deleted. nullptr when
// any step fails.
std::unique_ptr<TProject> LoadDemoProject(const TDemoProgram& program, IMessageBox& messageBox);

}  // namespace qx::bench
