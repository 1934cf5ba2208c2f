#include "scene/uByteWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "common/uCommandLine.h"
#include "common/uErrors.h"

namespace qx {

TByteWriter& TByteWriter::Int32(int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) Bytes_.push_back(static_cast<uint8_t>(bits >> shift));
  return *this;
}

TByteWriter& TByteWriter::Bytes(const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  Bytes_.insert(Bytes_.end(), bytes, bytes + count);
  return *this;
}

TByteWriter& TByteWriter::LengthAndText(std::string_view text) {
  Int32(static_cast<int32_t>(text.size()));
  return Text(text);
}

namespace {
struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using TFileHandle = std::unique_ptr<std::FILE, TFileCloser>;

[[noreturn]] void RaiseFileError(const char* what, const std::string& fileName) {
  throw EQxError(std::string(what) + " " + fileName + ": " + std::strerror(errno));
}
}  // namespace

namespace {

[[noreturn]] void RaiseTooLarge(const std::string& fileName, uint64_t maxBytes) {
  throw EQxError("Cannot read " + fileName + ": larger than " + std::to_string(maxBytes) +
                 " bytes, the most allowed for it");
}

// The file's size, after making sure it is a regular file (looked at before
// it is opened, since opening a FIFO would already block).
uint64_t RegularFileSize(const std::string& fileName, uint64_t maxBytes) {
  std::error_code error;
  const auto status = std::filesystem::status(fileName, error);
  if (error) throw EQxError(CannotOpenMessage(fileName, error));
  if (!std::filesystem::is_regular_file(status)) {
    throw EQxError("Cannot read " + fileName + ": not a regular file" +
                   (std::filesystem::is_directory(status) ? " (a directory)" : ""));
  }
  const uint64_t size = std::filesystem::file_size(fileName, error);
  if (error) throw EQxError("Cannot read " + fileName + ": " + error.message());
  if (size > maxBytes) RaiseTooLarge(fileName, maxBytes);
  return size;
}

}  // namespace

TBytes ReadFileBytes(const std::string& fileName, uint64_t maxBytes) {
  const uint64_t size = RegularFileSize(fileName, maxBytes);
  TFileHandle file(std::fopen(fileName.c_str(), "rb"));
  if (!file) RaiseFileError("Cannot open", fileName);
  TBytes bytes;
  bytes.reserve(static_cast<size_t>(size));
  uint8_t block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) {
    // The file may have grown since its size was looked at.
    if (bytes.size() + got > maxBytes) RaiseTooLarge(fileName, maxBytes);
    bytes.insert(bytes.end(), block, block + got);
  }
  if (std::ferror(file.get())) RaiseFileError("Cannot read", fileName);
  return bytes;
}

void WriteFileBytes(const std::string& fileName, const TBytes& bytes) {
  TFileHandle file(std::fopen(fileName.c_str(), "wb"));
  if (!file) RaiseFileError("Cannot create", fileName);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    RaiseFileError("Cannot write", fileName);
  }
  if (std::fclose(file.release()) != 0) RaiseFileError("Cannot write", fileName);
}

}  // namespace qx
