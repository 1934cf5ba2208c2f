#include "uArguments.h"

#include <algorithm>
#include <charconv>

namespace qx::tool {

bool TArguments::TakeFlag(const std::string& name) {
  const auto found = std::find(Arguments_.begin(), Arguments_.end(), name);
  if (found == Arguments_.end()) return false;
  Arguments_.erase(found);
  return true;
}

std::optional<std::string> TArguments::TakeValue(const std::string& name, const std::string& alias) {
  std::optional<std::string> value;
  for (size_t i = 0; i < Arguments_.size();) {
    const std::string& argument = Arguments_[i];
    if (argument == name || (!alias.empty() && argument == alias)) {
      if (i + 1 >= Arguments_.size()) throw EUsageError(argument + " needs a value");
      if (value) throw EUsageError(name + " is given more than once");
      value = Arguments_[i + 1];
      Arguments_.erase(Arguments_.begin() + static_cast<std::ptrdiff_t>(i),
                       Arguments_.begin() + static_cast<std::ptrdiff_t>(i + 2));
    } else if (argument.rfind(name + "=", 0) == 0) {
      if (value) throw EUsageError(name + " is given more than once");
      value = argument.substr(name.size() + 1);
      Arguments_.erase(Arguments_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  return value;
}

std::vector<std::string> TArguments::TakeValues(const std::string& name) {
  std::vector<std::string> values;
  for (size_t i = 0; i < Arguments_.size();) {
    const std::string& argument = Arguments_[i];
    if (argument == name) {
      if (i + 1 >= Arguments_.size()) throw EUsageError(argument + " needs a value");
      values.push_back(Arguments_[i + 1]);
      Arguments_.erase(Arguments_.begin() + static_cast<std::ptrdiff_t>(i),
                       Arguments_.begin() + static_cast<std::ptrdiff_t>(i + 2));
    } else if (argument.rfind(name + "=", 0) == 0) {
      values.push_back(argument.substr(name.size() + 1));
      Arguments_.erase(Arguments_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  return values;
}

std::vector<std::string> TArguments::TakePositionals() {
  for (const std::string& argument : Arguments_) {
    if (argument.size() > 1 && argument[0] == '-') throw EUsageError("unknown option \"" + argument + "\"");
  }
  return std::move(Arguments_);
}

bool TArguments::WantsHelp() const {
  return std::any_of(Arguments_.begin(), Arguments_.end(),
                     [](const std::string& a) { return a == "--help" || a == "-h"; });
}

int32_t ParseInt32(const std::string& text, const std::string& what, int64_t min, int64_t max) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) {
    throw EUsageError(what + ": \"" + text + "\" is not a whole number");
  }
  if (value < min || value > max) {
    throw EUsageError(what + ": \"" + text + "\" is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
  }
  return static_cast<int32_t>(value);
}

TSize ParseSize(const std::string& text, const std::string& what) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) throw EUsageError(what + ": \"" + text + "\" is not of the form WIDTHxHEIGHT");
  TSize size;
  size.Width = ParseInt32(text.substr(0, x), what + " width", 1, 16384);
  size.Height = ParseInt32(text.substr(x + 1), what + " height", 1, 16384);
  return size;
}

}  // namespace qx::tool
