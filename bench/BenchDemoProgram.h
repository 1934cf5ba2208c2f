#pragma once
// A 1 MB program of random bytes with the demo scene's package appended
// (the project file and an empty second entry), built once per benchmark
// run in a temporary folder that goes when the benchmarks end.

#include <filesystem>
#include <string>

#include "uByteWriter.h"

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
  std::filesystem::path Dir_;
};

const TDemoProgram& DemoProgram();

}  // namespace qx::bench
