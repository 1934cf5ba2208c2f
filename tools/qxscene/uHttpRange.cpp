#include "uHttpRange.h"

#include <cctype>
#include <limits>

namespace qx::tool {

namespace {

using EKind = TByteRange::EKind;

// Decimal digits only, nothing when empty or past 2^64 - 1.
std::optional<uint64_t> ReadNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

TByteRange RangeOf(const std::optional<std::string_view>& header, uint64_t size) {
  const TByteRange whole;
  if (!header) return whole;
  std::string_view spec = Trimmed(*header);
  constexpr std::string_view kUnit = "bytes=";
  if (spec.substr(0, kUnit.size()) != kUnit) return whole;
  spec = Trimmed(spec.substr(kUnit.size()));
  if (spec.find(',') != std::string_view::npos) return whole;
  const size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return whole;
  const std::string_view firstText = Trimmed(spec.substr(0, dash));
  const std::string_view lastText = Trimmed(spec.substr(dash + 1));

  TByteRange range;
  range.Kind = EKind::Part;
  if (firstText.empty()) {  // "-N": the last N bytes
    const std::optional<uint64_t> suffix = ReadNumber(lastText);
    if (!suffix) return whole;
    if (*suffix == 0 || size == 0) return {EKind::Unsatisfiable, 0, 0};
    range.First = *suffix >= size ? 0 : size - *suffix;
    range.Last = size - 1;
    return range;
  }
  const std::optional<uint64_t> first = ReadNumber(firstText);
  if (!first) return whole;
  std::optional<uint64_t> last = lastText.empty() ? std::optional<uint64_t>(std::numeric_limits<uint64_t>::max())
                                                  : ReadNumber(lastText);
  if (!last || *last < *first) return whole;
  if (*first >= size) return {EKind::Unsatisfiable, 0, 0};
  range.First = *first;
  range.Last = *last >= size ? size - 1 : *last;
  return range;
}

}  // namespace qx::tool
