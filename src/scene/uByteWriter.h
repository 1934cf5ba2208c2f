#pragma once
// Builds the little-endian byte strings of project files and packages.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scene/uSceneRecords.h"

namespace qx {

using TBytes = std::vector<uint8_t>;

class TByteWriter {
 public:
  TByteWriter& Int32(int32_t value);
  TByteWriter& Bytes(const void* data, size_t count);
  TByteWriter& Bytes(const TBytes& bytes) { return Bytes(bytes.data(), bytes.size()); }
  TByteWriter& Text(std::string_view text) { return Bytes(text.data(), text.size()); }
  // A 32-bit length followed by the text.
  TByteWriter& LengthAndText(std::string_view text);
  template <class TRecord>
  TByteWriter& Record(const TRecord& record) {
    uint8_t bytes[sizeof(TRecord)];
    RecordToBytes(record, bytes);
    return Bytes(bytes, sizeof bytes);
  }

  const TBytes& Result() const { return Bytes_; }
  TBytes Take() { return std::move(Bytes_); }

 private:
  TBytes Bytes_;
};

// The largest file ReadFileBytes reads unless told less: nothing that a
// package, a project file or a picture in one can hold is larger.
constexpr uint64_t kMaxReadFileBytes = 0x7FFFFFFF;

// Whole-file helpers; both raise EQxError naming the file on failure.
// Only a regular file of at most maxBytes is read: a device such as
// /dev/zero would never end and a FIFO might never start.
TBytes ReadFileBytes(const std::string& fileName, uint64_t maxBytes = kMaxReadFileBytes);
void WriteFileBytes(const std::string& fileName, const TBytes& bytes);

}  // namespace qx
