#pragma once
// The head of one HTTP/1.x request (its request line and its headers),
// read from the bytes a client has sent so far. Everything is bounded: a
// head longer than kMaxRequestHead, a line without its end inside that
// bound, too many headers or a malformed line is refused as soon as it is
// seen, so a client can never make the server hold more than the bound.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qx::tool {

inline constexpr size_t kMaxRequestHead = 16 * 1024;
inline constexpr size_t kMaxRequestLine = 8 * 1024;
inline constexpr size_t kMaxHeaderCount = 100;

struct TRequestHead {
  std::string Method;
  std::string Target;
  int MinorVersion = 1;  // HTTP/1.0 or HTTP/1.1
  std::vector<std::pair<std::string, std::string>> Headers;  // names in lower case

  // The value of the header (name in lower case); the first one when repeated.
  std::optional<std::string> Header(std::string_view name) const;
  // How many times the header was sent.
  size_t HeaderCount(std::string_view name) const;
};

struct THeadReading {
  enum class EState { Incomplete, Complete, Refused };
  EState State = EState::Incomplete;
  TRequestHead Head;       // when Complete
  size_t Length = 0;       // bytes of the buffer the head took, when Complete
  int Status = 0;          // when Refused: the status to answer with
  std::string Reason;      // when Refused: why, in the server's words
};

// Reads a head from the start of buffer. Blank lines before the request
// line are skipped, as HTTP allows.
THeadReading ReadRequestHead(std::string_view buffer);

}  // namespace qx::tool
