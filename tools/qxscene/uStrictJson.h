#pragma once
// JSON parsing for hand-written input: a nesting depth limit, so that no
// later recursive walk over the value can exhaust the stack, and duplicate
// keys refused, since a second value would otherwise silently replace the
// first.

#include <string>

#include <nlohmann/json.hpp>

namespace qx::tool {

// Deep enough for every description (which nests three levels), far below
// what would strain the stack.
constexpr int kMaxJsonDepth = 32;

// Raises EQxError: "not valid JSON: parse error at line L, column C: ...",
// "values nested deeper than 32 levels", "the field "K" is given twice
// in WHERE", or "the number 1e400 given for "K" in WHERE is too large for
// any field".
nlohmann::json ParseStrictJson(const std::string& text);

}  // namespace qx::tool
