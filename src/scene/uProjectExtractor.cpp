#include "scene/uProjectExtractor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <sys/stat.h>

#include "common/uLittleEndian.h"

namespace qx {

namespace {

// Read at run time, so the optimiser cannot fold the stored marker into a
// constant that would then be part of the program file it is searched in.
volatile uint8_t StoredByteShift = 1;

constexpr size_t kScanBlockSize = kPackageReadBlockSize;
constexpr size_t kCopyBlockSize = kPackageReadBlockSize;
// Bytes kept from the end of one scan block, so a marker split across two
// reads is still found.
constexpr size_t kScanOverlap = kPackageMarkerLength - 1;

constexpr int64_t kMaxOffset = std::numeric_limits<int32_t>::max();

// The package is read with C stdio rather than a file stream: on Windows a
// stream brings the whole locale machinery of the C++ library into the
// program.
using TFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

TFile OpenForReading(const std::string& fileName) { return TFile(std::fopen(fileName.c_str(), "rb"), &std::fclose); }

bool ReadInt32(std::FILE* in, int32_t& value) {
  unsigned char bytes[4];
  if (std::fread(bytes, 1, sizeof bytes, in) != sizeof bytes) return false;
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
int64_t FindMarkerEnd(std::FILE* in) {
  const auto marker = StoredPackageMarker();
  std::vector<uint8_t> buffer(kScanOverlap + kScanBlockSize);
  size_t kept = 0;
  int64_t bufferStart = 0;  // file position of buffer[0]
  while (bufferStart + static_cast<int64_t>(kPackageMarkerLength) <= kMaxOffset) {
    const size_t got = std::fread(buffer.data() + kept, 1, kScanBlockSize, in);
    if (std::ferror(in)) return -1;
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

// Counts never exceed an int32, so a long holds them.
void SkipBytes(std::FILE* in, int64_t count) {
  if (count > 0) std::fseek(in, static_cast<long>(count), SEEK_CUR);
}

// The C library's stat calls rather than std::filesystem: on Windows that
// brings the C++ library's locale machinery into the program, half its size.
// The entry at a name itself, never what a link there points to.
bool EntryStatus(const std::string& name, struct stat& status) {
#if QX_HAVE_LSTAT
  return lstat(name.c_str(), &status) == 0;
#else
  return stat(name.c_str(), &status) == 0;
#endif
}

bool IsReadOnly(const struct stat& status) { return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// Creates a fresh, empty file at the target name, or returns null. The names
// are fixed and lie in a shared temporary directory, so something may have
// been planted there: a file or a symbolic link is removed first (the link
// itself, never what it points to); a directory or a read-only file is left
// alone and the entry fails. "x" creates the file exclusively, so a link
// planted after the removal makes the entry fail instead of being written
// through. (Microsoft's older C runtime ignores the "x"; there the removal
// just before is what guards the name.)
// errno tells why it failed, or is 0 when what is at the name was left
// alone (that name keeps its file: no failure to write).
std::FILE* CreateFreshFile(const std::string& target) {
  struct stat status;
  if (EntryStatus(target, status)) {
    if (S_ISDIR(status.st_mode) || (S_ISREG(status.st_mode) && IsReadOnly(status))) {
      errno = 0;
      return nullptr;
    }
    if (std::remove(target.c_str()) != 0) return nullptr;
  } else if (errno != ENOENT && errno != ENOTDIR) {
    return nullptr;
  }
  return std::fopen(target.c_str(), "wbx");
}

// Copies the next size bytes of the package to the target. A target that
// cannot be created or written loses its content (a file cut by a failed
// write is removed); the package still moves on by the entry's size. A
// package cut short gives the bytes present.
// A stop request ends the copy at the next block and removes what was
// written. Returns the system's error number of a failed creation or
// write, 0 when written (or stopped).
int CopyEntry(std::FILE* in, int32_t size, const std::string& target, std::vector<char>& buffer,
              const TStopFlag* stop) {
  // Once a stop is requested no file is begun: whoever asked is removing
  // the directory.
  if (stop && stop->Requested()) {
    SkipBytes(in, size);
    return 0;
  }
  int error = 0;
  std::FILE* out = CreateFreshFile(target);
  if (!out) error = errno;
  bool written = out != nullptr;
  bool stopped = false;
  int64_t remaining = size;
  while (remaining > 0 && written) {
    if (stop && stop->Requested()) {
      written = false;
      stopped = true;
      break;
    }
    const auto chunk = static_cast<size_t>(std::min<int64_t>(remaining, static_cast<int64_t>(buffer.size())));
    const size_t got = std::fread(buffer.data(), 1, chunk, in);
    errno = 0;
    written = std::fwrite(buffer.data(), 1, got, out) == got;
    if (!written) error = errno ? errno : EIO;
    remaining -= static_cast<int64_t>(got);
    if (got < chunk) break;
  }
  if (out) {
    errno = 0;
    const bool closed = std::fclose(out) == 0;
    // A buffered write that fails only when flushed fails here.
    if (!closed && written) error = errno ? errno : EIO;
    written = closed && written;
    if (!written) {
      std::remove(target.c_str());
    }
  }
  if (!std::feof(in) && !std::ferror(in)) SkipBytes(in, remaining);
  return stopped ? 0 : error;
}

void ExtractEntries(const std::string& fileName, int32_t headerOffset, const std::vector<std::string>& targetNames,
                    const TStopFlag* stop, std::vector<TEntryWriteFailure>* failures) {
  if (headerOffset < 0) return;
  const TFile file = OpenForReading(fileName);
  std::FILE* in = file.get();
  int32_t entryCount = 0;
  if (!in || std::fseek(in, headerOffset, SEEK_SET) != 0 || !ReadInt32(in, entryCount)) return;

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
      const int error = CopyEntry(in, size, targetNames[k], buffer, stop);
      if (error != 0 && failures) failures->push_back({k, error});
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
    const TFile file = OpenForReading(fileName);
    if (!file) return false;
    const int64_t markerEnd = FindMarkerEnd(file.get());
    if (markerEnd < 0 || markerEnd > kMaxOffset) return false;
    int32_t count = 0;
    if (std::fseek(file.get(), static_cast<long>(markerEnd), SEEK_SET) != 0 || !ReadInt32(file.get(), count)) {
      return false;
    }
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
                    const TStopFlag* stop, std::vector<TEntryWriteFailure>* failures) {
  try {
    ExtractEntries(fileName, headerOffset, targetNames, stop, failures);
  } catch (...) {
    // The package routines report nothing beyond FindPackage's result.
  }
}

void ExtractWholeFile(const std::string& fileName, const std::string& target, const TStopFlag* stop) {
  try {
    const TFile file = OpenForReading(fileName);
    std::FILE* in = file.get();
    if (!in || std::fseek(in, 0, SEEK_END) != 0) return;
    const long size = std::ftell(in);
    if (size < 0 || size > kMaxOffset || std::fseek(in, 0, SEEK_SET) != 0) return;
    std::vector<char> buffer(kCopyBlockSize);
    CopyEntry(in, static_cast<int32_t>(size), target, buffer, stop);
  } catch (...) {
    // Like the package routines: a copy that fails leaves no file.
  }
}

}  // namespace qx
