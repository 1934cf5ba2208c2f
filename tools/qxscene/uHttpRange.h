#pragma once
// What part of a file a Range header asks for. One range of bytes is
// served as that part; anything else (several ranges, another unit, a
// header that does not parse) is answered with the whole file, as HTTP
// lets a server do, so that no answer is ever larger than the file.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qx::tool {

struct TByteRange {
  enum class EKind { Whole, Part, Unsatisfiable };
  EKind Kind = EKind::Whole;
  uint64_t First = 0;  // for Part: the first byte and the last one, inclusive
  uint64_t Last = 0;
};

// header: the Range header's value, or nothing; size: the file's size.
TByteRange RangeOf(const std::optional<std::string_view>& header, uint64_t size);

}  // namespace qx::tool
