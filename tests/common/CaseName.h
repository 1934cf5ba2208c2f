#pragma once
// Readable names for the cases of parameterised tests. CTest lists each
// case by its name, so a case table without one shows up as a dump of its
// bytes.
//
//   INSTANTIATE_TEST_SUITE_P(Suite, Fixture, ValuesIn(kCases), test::CaseName);
//
// A case is called by what CaseNameOf(case) returns where the test file
// defines one beside the case's type, else by its Name member; a number, a text or a pair of
// numbers by its value ("Minus5", "u8_mono_11025_wav", "4x0"). Every other
// character than a letter or a digit becomes '_'.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace qx::test {

inline std::string IdentifierOf(std::string_view text) {
  std::string name;
  for (char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name.empty() ? std::string("Empty") : name;
}

template <class T>
std::string ValueName(const T& value) {
  if constexpr (requires { CaseNameOf(value); }) {
    return IdentifierOf(CaseNameOf(value));
  } else if constexpr (requires { value.Name; }) {
    return IdentifierOf(value.Name);
  } else if constexpr (std::is_integral_v<T>) {
    return value < 0 ? "Minus" + std::to_string(-static_cast<long long>(value)) : std::to_string(value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return IdentifierOf(value);
  } else if constexpr (requires { value.first; value.second; }) {
    return ValueName(value.first) + "x" + ValueName(value.second);
  } else {
    static_assert(sizeof(T) == 0, "give the case a Name member or a name generator of its own");
  }
}

struct TCaseName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    return ValueName(info.param);
  }
};
inline constexpr TCaseName CaseName{};

}  // namespace qx::test
