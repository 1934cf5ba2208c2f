#pragma once
// The scene package appended to a program file: a marker, an entry count,
// then each entry as a 32-bit size and its bytes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/uStopFlag.h"

namespace qx {

// The marker in its plain form. The file stores each character plus one;
// that stored form must never appear in the program itself, so it is only
// ever computed at run time (StoredPackageMarker).
inline constexpr std::string_view PackageMarker = "{QXRESROURCE}";
constexpr size_t kPackageMarkerLength = 13;
static_assert(PackageMarker.size() == kPackageMarkerLength);

// The size of the blocks in which the package routines read and copy.
constexpr size_t kPackageReadBlockSize = 256 * 1024;

// The marker as a package stores it.
std::array<uint8_t, kPackageMarkerLength> StoredPackageMarker();

// Finds the first stored marker in the file. On success headerOffset is the
// position just past the marker and entryCount the value stored there; on
// failure (no marker, unreadable file, the four count bytes cut off by the
// end of the file, or a marker ending beyond what an int32 offset can
// express) both are left unchanged. Raises nothing.
bool FindPackage(const std::string& fileName, int32_t& headerOffset, int32_t& entryCount);

// Writes entry k to targetNames[k] for k below both the entry count and the
// list's length; an empty name skips its entry. Finds the package itself
// first. Raises nothing.
void ExtractPackage(const std::string& fileName, const std::vector<std::string>& targetNames);

// An entry whose file could not be created or written in full (a full
// disk, say): its index and the system's error number.
struct TEntryWriteFailure {
  size_t Entry = 0;
  int Error = 0;
};

// The same for a caller that has just found the package with FindPackage:
// the extraction starts at that header offset instead of scanning the file
// again. A stop request (from another thread) ends the extraction at the
// next block; the entry being copied then leaves no file. Each entry that
// could not be written is added to failures when given (a stop is none).
// Raises nothing.
void ExtractPackage(const std::string& fileName, int32_t headerOffset, const std::vector<std::string>& targetNames,
                    const TStopFlag* stop = nullptr, std::vector<TEntryWriteFailure>* failures = nullptr);

// Copies a whole file to the target as an entry is written: a fresh file
// at the name (what lies there removed first, never followed), the copy
// ended at the next block by a stop request and removed then, or after a
// failed write. A file beyond what an entry can hold (2 GB) is not copied.
// Raises nothing.
void ExtractWholeFile(const std::string& fileName, const std::string& target, const TStopFlag* stop = nullptr);

}  // namespace qx
