#include "uHttpRequestHead.h"

#include <algorithm>
#include <cctype>

namespace qx::tool {

namespace {

using EState = THeadReading::EState;

THeadReading Refused(int status, std::string reason) {
  THeadReading reading;
  reading.State = EState::Refused;
  reading.Status = status;
  reading.Reason = std::move(reason);
  return reading;
}

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

bool IsTokenChar(unsigned char c) {
  return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return IsTokenChar(c); });
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A line without its "\r\n" (a bare "\n" is taken too, as HTTP allows).
std::string_view WithoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// "METHOD TARGET HTTP/1.x"
bool ReadRequestLine(std::string_view line, TRequestHead& head) {
  const size_t first = line.find(' ');
  const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) return false;
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, second - first - 1);
  const std::string_view version = line.substr(second + 1);
  if (!IsToken(method) || target.empty()) return false;
  if (std::any_of(target.begin(), target.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; })) return false;
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
  head.Method = method;
  head.Target = target;
  head.MinorVersion = version.back() - '0';
  return true;
}

bool ReadHeaderLine(std::string_view line, TRequestHead& head) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return false;
  const std::string_view value = Trimmed(line.substr(colon + 1));
  if (std::any_of(value.begin(), value.end(), [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; })) {
    return false;
  }
  head.Headers.emplace_back(LowerCase(line.substr(0, colon)), std::string(value));
  return true;
}

}  // namespace

std::optional<std::string> TRequestHead::Header(std::string_view name) const {
  for (const auto& [key, value] : Headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

size_t TRequestHead::HeaderCount(std::string_view name) const {
  return static_cast<size_t>(
      std::count_if(Headers.begin(), Headers.end(), [name](const auto& header) { return header.first == name; }));
}

THeadReading ReadRequestHead(std::string_view buffer) {
  THeadReading reading;
  size_t at = 0;
  while (at < buffer.size() && (buffer[at] == '\r' || buffer[at] == '\n')) ++at;
  bool haveRequestLine = false;
  while (true) {
    const size_t end = buffer.find('\n', at);
    const size_t lineLimit = haveRequestLine ? kMaxRequestHead : kMaxRequestLine;
    if (end == std::string_view::npos) {
      if (buffer.size() - at > lineLimit || buffer.size() > kMaxRequestHead) {
        return haveRequestLine ? Refused(431, "The request's headers are too long")
                               : Refused(414, "The request line is too long");
      }
      return reading;  // Incomplete: wait for more
    }
    if (end + 1 > kMaxRequestHead) return Refused(431, "The request's headers are too long");
    const std::string_view line = WithoutLineEnd(buffer.substr(at, end - at));
    at = end + 1;
    if (!haveRequestLine) {
      if (line.size() > kMaxRequestLine) return Refused(414, "The request line is too long");
      if (!ReadRequestLine(line, reading.Head)) return Refused(400, "The request line is not HTTP/1.0 or HTTP/1.1");
      haveRequestLine = true;
      continue;
    }
    if (line.empty()) break;
    if (line.front() == ' ' || line.front() == '\t') return Refused(400, "A header is folded over two lines");
    if (reading.Head.Headers.size() == kMaxHeaderCount) return Refused(431, "The request has too many headers");
    if (!ReadHeaderLine(line, reading.Head)) return Refused(400, "A header of the request is malformed");
  }
  reading.State = EState::Complete;
  reading.Length = at;
  return reading;
}

}  // namespace qx::tool
