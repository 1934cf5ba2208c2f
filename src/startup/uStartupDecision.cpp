// The start-up decision: which of the five actions the arguments and the
// program's extension ask for.

#include "startup/uStartupDecision.h"

#include <limits>

#include "common/uErrors.h"

namespace qx {

namespace {

bool IsAnyOf(const std::string& mode, char letter) {
  return mode == std::string{'/', letter} || mode == std::string{'-', letter} || mode == std::string{letter};
}

}  // namespace

std::string UpperCaseAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string ModeArgument(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {};
  return UpperCaseAscii(arguments[0]).substr(0, 2);
}

std::string ProgramExtension(const std::string& programPath) {
  const size_t nameStart = programPath.find_last_of("\\/");
  const size_t dot = programPath.rfind('.');
  if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart)) return {};
  return UpperCaseAscii(std::string_view(programPath).substr(dot));
}

bool Windowed(const std::string& programPath) { return ProgramExtension(programPath) == ".EXE"; }

TStartupDecision DecideStartup(const std::string& programPath, const std::vector<std::string>& arguments) {
  TStartupDecision decision;
  decision.ModeArgument = ModeArgument(arguments);
  if (arguments.size() > 1) decision.HandleArgument = UpperCaseAscii(arguments[1]);

  const std::string& mode = decision.ModeArgument;
  const std::string extension = ProgramExtension(programPath);
  if (IsAnyOf(mode, 'A')) {
    decision.Action = TStartupAction::PasswordChange;
  } else if (IsAnyOf(mode, 'P')) {
    decision.Action = TStartupAction::StillPreview;
  } else if (IsAnyOf(mode, 'S')) {
    decision.Action = extension == ".EXE" ? TStartupAction::WindowedSaver : TStartupAction::FullScreenSaver;
  } else if (extension == ".EXE") {
    decision.Action = TStartupAction::WindowedSaver;
  } else if ((mode.empty() || IsAnyOf(mode, 'C')) && extension == ".SCR") {
    decision.Action = TStartupAction::ConfigDialog;
  } else {
    decision.Action = TStartupAction::None;
  }
  return decision;
}

bool NeedsSingleInstance(TStartupAction action) { return action != TStartupAction::PasswordChange; }

int64_t ParseWindowHandle(const std::string& handleArgument) {
  const auto invalid = [&] { return EQxError("'" + handleArgument + "' is not a valid integer value"); };
  size_t i = 0;
  bool negative = false;
  if (i < handleArgument.size() && (handleArgument[i] == '+' || handleArgument[i] == '-')) {
    negative = handleArgument[i] == '-';
    ++i;
  }
  if (i == handleArgument.size()) throw invalid();
  constexpr int64_t kLargest = std::numeric_limits<uint32_t>::max();
  constexpr int64_t kSmallest = std::numeric_limits<int32_t>::min();
  int64_t magnitude = 0;
  for (; i < handleArgument.size(); ++i) {
    const char c = handleArgument[i];
    if (c < '0' || c > '9') throw invalid();
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > kLargest) throw invalid();
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value < kSmallest) throw invalid();
  return value;
}

}  // namespace qx
