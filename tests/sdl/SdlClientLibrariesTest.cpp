// Where the client libraries SDL loads keep their runtime files: the
// user's runtime directory when the session gave none, or the run's
// private directory, never a directory of their own in TMPDIR.

#include "SdlClientLibraries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "common/CaseName.h"
#include "common/TestSupport.h"

namespace qx::sdl {
namespace {

namespace fs = std::filesystem;

// Sets (or unsets) an environment variable while it lives.
class TScopedVariable {
 public:
  TScopedVariable(const char* name, const std::optional<std::string>& value) : Name_(name) {
    if (const char* old = std::getenv(name)) Old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~TScopedVariable() {
    if (Old_) {
      setenv(Name_, Old_->c_str(), 1);
    } else {
      unsetenv(Name_);
    }
  }

 private:
  const char* Name_;
  std::optional<std::string> Old_;
};

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

enum class TRuntime { Missing, Own, OpenToOthers };

struct TCase {
  const char* Name;
  std::optional<std::string> XdgRuntimeDir;
  std::optional<std::string> PulseRuntimePath;
  TRuntime Runtime;
  // What the variables are afterwards ("@runtime": the user's runtime
  // directory; "@lib": the private subdirectory).
  std::optional<std::string> ExpectedXdg;
  std::optional<std::string> ExpectedPulse;
};

const TCase kCases[] = {
    {"ASessionsRuntimeDirectoryIsKept", "/run/user/1000", std::nullopt, TRuntime::Own, "/run/user/1000",
     std::nullopt},
    {"APulsePathGivenIsKept", std::nullopt, "/somewhere", TRuntime::Own, std::nullopt, "/somewhere"},
    {"TheUsersOwnRuntimeDirectoryIsGiven", std::nullopt, std::nullopt, TRuntime::Own, "@runtime", std::nullopt},
    {"AnEmptyOneCountsAsUnset", "", std::nullopt, TRuntime::Own, "@runtime", std::nullopt},
    {"WithoutOneLibpulseGoesInside", std::nullopt, std::nullopt, TRuntime::Missing, std::nullopt, "@lib"},
    {"OneOthersMayEnterIsNotUsed", std::nullopt, std::nullopt, TRuntime::OpenToOthers, std::nullopt, "@lib"},
};

class SdlClientLibrariesTest : public ::testing::TestWithParam<TCase> {};

TEST_P(SdlClientLibrariesTest, PointsTheLibrariesAtADirectoryThatGoes) {
  const TCase& c = GetParam();
  test::TTempDir base;
  const fs::path runtime = base.Path() / std::to_string(geteuid());
  if (c.Runtime != TRuntime::Missing) {
    fs::create_directory(runtime);
    fs::permissions(runtime, c.Runtime == TRuntime::Own ? fs::perms::owner_all : fs::perms::all);
  }
  const std::string lib = base.Path().string() + "/private/lib";
  const TScopedVariable xdg("XDG_RUNTIME_DIR", c.XdgRuntimeDir);
  const TScopedVariable pulse("PULSE_RUNTIME_PATH", c.PulseRuntimePath);

  KeepClientLibrariesInside(base.Path().string(), lib);

  auto expected = [&](const std::optional<std::string>& value) -> std::optional<std::string> {
    if (value == "@runtime") return runtime.string();
    if (value == "@lib") return lib;
    return value;
  };
  EXPECT_EQ(Variable("XDG_RUNTIME_DIR").value_or("(unset)"), expected(c.ExpectedXdg).value_or("(unset)"));
  EXPECT_EQ(Variable("PULSE_RUNTIME_PATH").value_or("(unset)"), expected(c.ExpectedPulse).value_or("(unset)"));
}

INSTANTIATE_TEST_SUITE_P(Cases, SdlClientLibrariesTest, ::testing::ValuesIn(kCases), test::CaseName);

}  // namespace
}  // namespace qx::sdl
