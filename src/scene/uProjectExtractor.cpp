#include "scene/uProjectExtractor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "common/uLittleEndian.h"

namespace qx {

namespace {

namespace fs = std::filesystem;

// Read at run time, so the optimiser cannot fold the stored marker into a
// constant that would then be part of the program file it is searched in.
volatile uint8_t StoredByteShift = 1;

constexpr size_t kScanBlockSize = kPackageReadBlockSize;
constexpr size_t kCopyBlockSize = kPackageReadBlockSize;
// Bytes kept from the end of one scan block, so a marker split across two
// reads is still found.
constexpr size_t kScanOverlap = kPackageMarkerLength - 1;

constexpr int64_t kMaxOffset = std::numeric_limits<int32_t>::max();

bool ReadInt32(std::istream& in, int32_t& value) {
  unsigned char bytes[4];
  if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return false;
  value = ReadLittleEndianInt32(bytes);
  return true;
}

// The first occurrence of the marker in [begin, end), or end. Every place of
// the marker's last byte, in order, is a candidate end; memchr finds them and
// memcmp checks the bytes before.
const uint8_t* FindMarker(const uint8_t* begin, const uint8_t* end,
                          const std::array<uint8_t, kPackageMarkerLength>& marker) {
  constexpr size_t kLast = kPackageMarkerLength - 1;
  if (static_cast<size_t>(end - begin) < kPackageMarkerLength) return end;
  const uint8_t* from = begin + kLast;
  while (from < end) {
    const auto* last = static_cast<const uint8_t*>(std::memchr(from, marker[kLast], static_cast<size_t>(end - from)));
    if (!last) return end;
    const uint8_t* start = last - kLast;
    if (start[0] == marker[0] && std::memcmp(start, marker.data(), kLast) == 0) return start;
    from = last + 1;
  }
  return end;
}

// The position just past the first stored marker, or -1 when there is none
// whose end an int32 offset can express, or the file cannot be read.
int64_t FindMarkerEnd(std::istream& in) {
  const auto marker = StoredPackageMarker();
  std::vector<uint8_t> buffer(kScanOverlap + kScanBlockSize);
  size_t kept = 0;
  int64_t bufferStart = 0;  // file position of buffer[0]
  while (bufferStart + static_cast<int64_t>(kPackageMarkerLength) <= kMaxOffset) {
    in.read(reinterpret_cast<char*>(buffer.data() + kept), static_cast<std::streamsize>(kScanBlockSize));
    if (in.bad()) return -1;
    const size_t got = static_cast<size_t>(in.gcount());
    if (got == 0) return -1;
    const uint8_t* begin = buffer.data();
    const uint8_t* end = begin + kept + got;
    const uint8_t* hit = FindMarker(begin, end, marker);
    if (hit != end) return bufferStart + (hit - begin) + static_cast<int64_t>(kPackageMarkerLength);
    const size_t keep = std::min(kScanOverlap, kept + got);
    std::memmove(buffer.data(), end - keep, keep);
    bufferStart += static_cast<int64_t>(kept + got - keep);
    kept = keep;
  }
  return -1;
}

void SkipBytes(std::istream& in, int64_t count) {
  if (count > 0) in.seekg(static_cast<std::streamoff>(count), std::ios::cur);
}

bool IsReadOnly(const fs::file_status& status) {
  return (status.permissions() & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
         fs::perms::none;
}

// Creates a fresh, empty file at the target name, or returns null. The names
// are fixed and lie in a shared temporary directory, so something may have
// been planted there: a file or a symbolic link is removed first (the link
// itself, never what it points to); a directory or a read-only file is left
// alone and the entry fails. "x" creates the file exclusively, so a link
// planted after the removal makes the entry fail instead of being written
// through. (Microsoft's older C runtime ignores the "x"; there the removal
// just before is what guards the name.)
std::FILE* CreateFreshFile(const std::string& target) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(target, error);
  if (error && status.type() != fs::file_type::not_found) return nullptr;
  if (status.type() == fs::file_type::directory) return nullptr;
  if (fs::exists(status)) {
    if (status.type() == fs::file_type::regular && IsReadOnly(status)) return nullptr;
    if (!fs::remove(target, error) || error) return nullptr;
  }
  return std::fopen(target.c_str(), "wbx");
}

// Copies the next size bytes of the package to the target. A target that
// cannot be created or written loses its content (a file cut by a failed
// write is removed); the package still moves on by the entry's size. A
// package cut short gives the bytes present.
// A stop request ends the copy at the next block and removes what was
// written.
void CopyEntry(std::istream& in, int32_t size, const std::string& target, std::vector<char>& buffer,
               const TStopFlag* stop) {
  std::FILE* out = CreateFreshFile(target);
  bool written = out != nullptr;
  int64_t remaining = size;
  while (remaining > 0 && written) {
    if (stop && stop->Requested()) {
      written = false;
      break;
    }
    const auto chunk = static_cast<std::streamsize>(std::min<int64_t>(remaining, buffer.size()));
    in.read(buffer.data(), chunk);
    const std::streamsize got = in.gcount();
    written = std::fwrite(buffer.data(), 1, static_cast<size_t>(got), out) == static_cast<size_t>(got);
    remaining -= got;
    if (got < chunk) break;
  }
  if (out) {
    written = std::fclose(out) == 0 && written;
    if (!written) {
      std::error_code ignored;
      fs::remove(target, ignored);
    }
  }
  if (in) SkipBytes(in, remaining);
}

void ExtractEntries(const std::string& fileName, int32_t headerOffset, const std::vector<std::string>& targetNames,
                    const TStopFlag* stop) {
  if (headerOffset < 0) return;
  std::ifstream in(fileName, std::ios::binary);
  int32_t entryCount = 0;
  if (!in.seekg(headerOffset) || !ReadInt32(in, entryCount)) return;

  std::vector<char> buffer(kCopyBlockSize);
  const size_t wanted = std::min(static_cast<size_t>(std::max(entryCount, 0)), targetNames.size());
  for (size_t k = 0; k < wanted; ++k) {
    if (stop && stop->Requested()) return;
    int32_t size = 0;
    // At the end of a cut package there is no size: the entry has no bytes.
    if (!ReadInt32(in, size)) size = 0;
    // A negative size has no meaning and leaves no way on to the next entry.
    if (size < 0) return;
    if (targetNames[k].empty()) {
      SkipBytes(in, size);
    } else {
      CopyEntry(in, size, targetNames[k], buffer, stop);
    }
  }
}

}  // namespace

std::array<uint8_t, kPackageMarkerLength> StoredPackageMarker() {
  const uint8_t shift = StoredByteShift;
  std::array<uint8_t, kPackageMarkerLength> stored{};
  for (size_t i = 0; i < kPackageMarkerLength; ++i) {
    stored[i] = static_cast<uint8_t>(static_cast<uint8_t>(PackageMarker[i]) + shift);
  }
  return stored;
}

bool FindPackage(const std::string& fileName, int32_t& headerOffset, int32_t& entryCount) {
  try {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    const int64_t markerEnd = FindMarkerEnd(in);
    if (markerEnd < 0 || markerEnd > kMaxOffset) return false;
    in.clear();
    int32_t count = 0;
    if (!in.seekg(static_cast<std::streamoff>(markerEnd)) || !ReadInt32(in, count)) return false;
    headerOffset = static_cast<int32_t>(markerEnd);
    entryCount = count;
    return true;
  } catch (...) {
    return false;
  }
}

void ExtractPackage(const std::string& fileName, const std::vector<std::string>& targetNames) {
  int32_t headerOffset = 0;
  int32_t entryCount = 0;
  if (FindPackage(fileName, headerOffset, entryCount)) ExtractPackage(fileName, headerOffset, targetNames);
}

void ExtractPackage(const std::string& fileName, int32_t headerOffset, const std::vector<std::string>& targetNames,
                    const TStopFlag* stop) {
  try {
    ExtractEntries(fileName, headerOffset, targetNames, stop);
  } catch (...) {
    // The package routines report nothing beyond FindPackage's result.
  }
}

}  // namespace qx
