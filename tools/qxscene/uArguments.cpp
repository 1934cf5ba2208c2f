#include "uArguments.h"

namespace qx::tool {

int32_t ParseInt32(const std::string& text, const std::string& what, int64_t min, int64_t max) {
  return static_cast<int32_t>(WholeNumberArgument(what, text, min, max));
}

TSize ParseSize(const std::string& text, const std::string& what) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) throw EUsageError(what + ": " + Quoted(text) + " is not of the form WIDTHxHEIGHT");
  TSize size;
  size.Width = ParseInt32(text.substr(0, x), what + " width", 1, 16384);
  size.Height = ParseInt32(text.substr(x + 1), what + " height", 1, 16384);
  return size;
}

}  // namespace qx::tool
