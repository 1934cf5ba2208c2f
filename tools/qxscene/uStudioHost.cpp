#include "uStudioHost.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace qx::tool {

bool AddressedToStudio(const std::optional<std::string_view>& host, uint16_t port) {
  if (!host) return false;
  std::string name(*host);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string_view full = name;
  const size_t colon = full.rfind(':');
  const bool bracketed = colon != std::string_view::npos && full.find(']') != std::string_view::npos &&
                         full.find(']') > colon;  // the colons of "[::1]" without a port
  const std::string_view hostName = colon == std::string_view::npos || bracketed ? full : full.substr(0, colon);
  const std::string_view portText = hostName.size() == full.size() ? std::string_view() : full.substr(colon + 1);
  if (portText.empty() ? port != 80 : portText != std::to_string(port)) return false;  // 80 may be left out
  return hostName == "127.0.0.1" || hostName == "localhost" || hostName == "[::1]";
}

}  // namespace qx::tool
