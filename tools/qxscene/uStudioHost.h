#pragma once
// Whether a request is addressed to the studio itself: its Host header
// names the loopback address the server listens on, with its port. Any
// other name, even one that resolves to 127.0.0.1, is another site's page
// reaching in (DNS rebinding) and is refused.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qx::tool {

bool AddressedToStudio(const std::optional<std::string_view>& host, uint16_t port);

}  // namespace qx::tool
