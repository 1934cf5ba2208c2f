#pragma once
// What the fuzz targets share: a scratch directory of this process for the
// readers that take a file name, a file there holding the input, and the
// input read as a list of words.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qx::fuzz {

// A private directory of this process under the system's temporary
// directory, created on first use. libFuzzer ends the process with exit(), so the
// directory is removed by a static object's destructor.
class TScratchDir {
 public:
  static const std::filesystem::path& Path() {
    static TScratchDir dir;
    return dir.Path_;
  }

 private:
  // Made by mkdtemp: a fresh name of mode 0700 in one step, so nobody can
  // plant a file or a link there before the first input is written.
  TScratchDir() {
    std::string name = (std::filesystem::temp_directory_path() / "qxfuzz-XXXXXX").string();
    if (!::mkdtemp(name.data())) std::abort();
    Path_ = name;
  }
  ~TScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(Path_, ignored);
  }
  std::filesystem::path Path_;
};

inline std::string ScratchFile(const std::string& name) { return (TScratchDir::Path() / name).string(); }

// Writes the bytes to the scratch file of that name and returns its path.
inline std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = ScratchFile(name);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  return path;
}

// The input as words separated by zero bytes: n zero bytes make n + 1
// words, the empty input one empty word.
inline std::vector<std::string> SplitAtZeroBytes(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  return words;
}

}  // namespace qx::fuzz
