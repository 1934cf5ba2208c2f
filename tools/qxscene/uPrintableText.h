#pragma once
// Text from a scene file made safe to print on a terminal.

#include <string>
#include <string_view>

namespace qx::tool {

// Control characters (bytes below 0x20 other than tab, DEL, and the C1
// controls U+0080 to U+009F) and bytes that are not part of valid UTF-8
// are written as \xNN, so that a title cannot move the cursor, change
// colours or retitle the terminal. Everything else is kept as it is.
std::string PrintableText(std::string_view text);

}  // namespace qx::tool
