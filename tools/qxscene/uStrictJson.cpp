#include "uStrictJson.h"

#include <algorithm>
#include <set>
#include <vector>

#include "common/uErrors.h"

namespace qx::tool {

namespace {

using TJson = nlohmann::json;

// What the parser callback keeps of each open object and array.
struct TOpenValue {
  std::string Name;            // how a message calls it
  bool IsObject = false;
  std::set<std::string> Keys;  // of an object, so far
  std::string LastKey;
};

// nlohmann's messages begin with "[json.exception.parse_error.101] "; the
// rest ("parse error at line 3, column 5: ...") is what a user needs.
std::string WithoutExceptionTag(const std::string& message) {
  const size_t close = message.find("] ");
  return message.rfind("[json.exception", 0) == 0 && close != std::string::npos ? message.substr(close + 2) : message;
}

// A name for a value opened inside `parent`: the key it stands under, or
// the array it is an element of.
std::string ChildName(const std::vector<TOpenValue>& open) {
  if (open.empty()) return "the top level";
  const TOpenValue& parent = open.back();
  return parent.IsObject ? "\"" + parent.LastKey + "\"" : "an element of " + parent.Name;
}

// nlohmann says "number overflow parsing '1e400'"; the number is between the quotes.
std::string TooLargeNumber(const std::string& message, const std::vector<TOpenValue>& open) {
  const size_t first = message.find('\'');
  const size_t last = message.rfind('\'');
  const std::string number = first < last ? message.substr(first + 1, std::min<size_t>(last - first - 1, 40)) : "";
  std::string where = "at the top level";
  if (!open.empty()) {
    const TOpenValue& parent = open.back();
    where = parent.IsObject ? "for \"" + parent.LastKey + "\" in " + parent.Name : "in " + parent.Name;
  }
  return "the number " + number + " given " + where + " is too large for any field";
}

}  // namespace

TJson ParseStrictJson(const std::string& text) {
  std::vector<TOpenValue> open;
  const auto check = [&open](int depth, TJson::parse_event_t event, TJson& parsed) {
    switch (event) {
      case TJson::parse_event_t::object_start:
      case TJson::parse_event_t::array_start:
        if (depth >= kMaxJsonDepth) {
          throw EQxError("values are nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        }
        open.push_back({ChildName(open), event == TJson::parse_event_t::object_start, {}, {}});
        break;
      case TJson::parse_event_t::object_end:
      case TJson::parse_event_t::array_end:
        if (!open.empty()) open.pop_back();
        break;
      case TJson::parse_event_t::key: {
        if (open.empty()) break;
        TOpenValue& object = open.back();
        const std::string& key = parsed.get_ref<const std::string&>();
        if (!object.Keys.insert(key).second) {
          throw EQxError("the field \"" + key + "\" is given twice in " + object.Name);
        }
        object.LastKey = key;
        break;
      }
      case TJson::parse_event_t::value:
        break;
    }
    return true;
  };
  try {
    return TJson::parse(text, check);
  } catch (const TJson::parse_error& error) {
    throw EQxError("not valid JSON: " + WithoutExceptionTag(error.what()));
  } catch (const TJson::out_of_range& error) {
    // A number beyond what a double holds (such as 1e400): said with the
    // field it was given for, which the callback saw last.
    throw EQxError(TooLargeNumber(error.what(), open));
  }
}

}  // namespace qx::tool
