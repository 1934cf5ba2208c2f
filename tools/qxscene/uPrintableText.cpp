#include "uPrintableText.h"

#include <cstdint>
#include <cstdio>

namespace qx::tool {

namespace {

void AppendEscaped(std::string& out, uint8_t byte) {
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
  out += escaped;
}

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at text[at] (lead byte 0x80 or
// above), or 0 when there is none. Overlong forms, surrogates and code
// points beyond U+10FFFF are not valid.
size_t SequenceLength(std::string_view text, size_t at) {
  const auto byteAt = [&text](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byteAt(at);
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byteAt(at + 1) < low || byteAt(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (!IsContinuation(byteAt(at + i))) return 0;
  }
  return length;
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<uint8_t>(text[at]);
    if (byte < 0x80) {
      if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
        AppendEscaped(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++at;
      continue;
    }
    const size_t length = SequenceLength(text, at);
    // U+0080 to U+009F are C2 80 to C2 9F: the C1 controls.
    const bool c1Control = length == 2 && byte == 0xC2 && static_cast<uint8_t>(text[at + 1]) <= 0x9F;
    if (length == 0 || c1Control) {
      const size_t escapedBytes = length == 0 ? 1 : length;
      for (size_t i = 0; i < escapedBytes; ++i) AppendEscaped(out, static_cast<uint8_t>(text[at + i]));
      at += escapedBytes;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

}  // namespace qx::tool
