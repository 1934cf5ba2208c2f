// Finding the scene package at the end of a program-sized file: FindPackage
// against a byte-at-a-time scan through 1001-byte reads, the way stored
// packages were first located.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "scene/uProjectExtractor.h"
#include "uScratchDir.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

constexpr size_t kProgramSize = 1024 * 1024;
constexpr size_t kEntrySize = 4096;

void AppendInt32(std::vector<uint8_t>& bytes, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(bits >> shift));
}

// Program-like bytes: random, with many '|' bytes (the marker's first stored
// byte) and many broken-off prefixes of the stored marker, but no whole one.
std::vector<uint8_t> ProgramBytes() {
  const auto marker = StoredPackageMarker();
  std::mt19937 generator(1997);
  std::uniform_int_distribution<int> byteOf(0, 255);
  std::uniform_int_distribution<int> kindOf(0, 99);
  std::uniform_int_distribution<size_t> prefixOf(1, marker.size() - 1);
  std::vector<uint8_t> bytes;
  bytes.reserve(kProgramSize + marker.size());
  while (bytes.size() < kProgramSize) {
    const int kind = kindOf(generator);
    if (kind < 6) {
      bytes.push_back(0x7C);
    } else if (kind < 7) {
      const size_t prefix = prefixOf(generator);
      bytes.insert(bytes.end(), marker.begin(), marker.begin() + static_cast<ptrdiff_t>(prefix));
      bytes.push_back(static_cast<uint8_t>(marker[prefix] ^ 0x55));  // breaks the match
    } else {
      bytes.push_back(static_cast<uint8_t>(byteOf(generator)));
    }
  }
  bytes.resize(kProgramSize);
  bytes.back() = 0;  // no partial match runs into the package
  return bytes;
}

// A 1 MB program file with a two-entry package appended, in a temporary
// folder that goes when the benchmarks end.
class TProgramFile {
 public:
  TProgramFile() {
    Path_ = Dir_.File("program.bin");
    std::vector<uint8_t> bytes = ProgramBytes();
    const auto marker = StoredPackageMarker();
    bytes.insert(bytes.end(), marker.begin(), marker.end());
    AppendInt32(bytes, 2);
    for (int entry = 0; entry < 2; ++entry) {
      AppendInt32(bytes, static_cast<int32_t>(kEntrySize));
      bytes.insert(bytes.end(), kEntrySize, static_cast<uint8_t>(entry));
    }
    std::ofstream(Path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  const std::string& Path() const { return Path_; }
  static int32_t ExpectedHeaderOffset() { return static_cast<int32_t>(kProgramSize + kPackageMarkerLength); }

 private:
  TScratchDir Dir_{"qxbench-package-"};
  std::string Path_;
};

const TProgramFile& ProgramFile() {
  static const TProgramFile file;
  return file;
}

// The reference: unbuffered 1001-byte reads, one arithmetic comparison per
// byte, a broken partial match dropped without retrying its last byte.
bool ByteScanFindPackage(const std::string& fileName, int32_t& headerOffset, int32_t& entryCount) {
  constexpr size_t kBlock = 1001;
  std::ifstream in;
  in.rdbuf()->pubsetbuf(nullptr, 0);
  in.open(fileName, std::ios::binary);
  if (!in) return false;
  char block[kBlock];
  size_t matched = 0;
  int64_t counter = 0;
  for (;;) {
    in.read(block, kBlock);
    const auto got = static_cast<size_t>(in.gcount());
    if (got == 0) return false;
    for (size_t i = 0; i < got; ++i) {
      ++counter;
      if (static_cast<char>(block[i] - 1) != PackageMarker[matched]) {
        matched = 0;
        continue;
      }
      if (++matched == kPackageMarkerLength) {
        in.clear();
        in.seekg(counter);
        uint8_t count[4];
        if (!in.read(reinterpret_cast<char*>(count), 4)) return false;
        headerOffset = static_cast<int32_t>(counter);
        entryCount = static_cast<int32_t>(count[0] | (count[1] << 8) | (count[2] << 16) | (uint32_t{count[3]} << 24));
        return true;
      }
    }
  }
}

template <bool (*Find)(const std::string&, int32_t&, int32_t&)>
void RunFind(benchmark::State& state) {
  const TProgramFile& file = ProgramFile();
  for (auto _ : state) {
    int32_t headerOffset = 0;
    int32_t entryCount = 0;
    const bool found = Find(file.Path(), headerOffset, entryCount);
    benchmark::DoNotOptimize(found);
    if (!found || headerOffset != TProgramFile::ExpectedHeaderOffset() || entryCount != 2) {
      state.SkipWithError("the package was not found where it lies");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kProgramSize));
}

void BM_FindPackage(benchmark::State& state) { RunFind<FindPackage>(state); }
void BM_ByteScanFindPackage(benchmark::State& state) { RunFind<ByteScanFindPackage>(state); }

BENCHMARK(BM_FindPackage)->Name("BM_FindPackage/1MB")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ByteScanFindPackage)->Name("BM_ByteScanFindPackage/1MB")->Unit(benchmark::kMicrosecond);

QX_RATIO_GOAL({"FindPackage vs byte-at-a-time scan (goal: >= 20x faster)", "BM_FindPackage/1MB",
               "BM_ByteScanFindPackage/1MB", 0.05});

}  // namespace
}  // namespace qx
