// The close check: what it asks the system, in which order, and what it
// decides from the answers, on the 95/98/ME family and elsewhere.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/CaseName.h"
#include "saver/SaverFakes.h"
#include "saver/uCloseCheck.h"

namespace qx {
namespace {

using test::TFakeClosePlatform;
using TCalls = std::vector<std::string>;

const TCalls kUpToFlag = {"IsWindows9xFamily", "PasswordFlag"};
const TCalls kUpToVerify = {"IsWindows9xFamily", "PasswordFlag", "VerifyPassword"};
const TCalls kCursorAround = {"ShowCursor", "HideCursor"};

struct TCloseCase {
  std::string Name;
  std::function<void(TFakeClosePlatform&)> Setup;
  bool Allowed;
  TCalls Calls;   // the questions asked
  TCalls Cursor;  // the window's cursor steps
};

class CloseCheckRows : public ::testing::TestWithParam<TCloseCase> {};

TEST_P(CloseCheckRows, DecidesAndLeavesTheCursorAsItWas) {
  const TCloseCase& c = GetParam();
  TFakeClosePlatform platform;
  platform.Windows9x = true;
  c.Setup(platform);
  test::TRecordingSaverWindow window;
  int32_t skipCount = 0;
  EXPECT_EQ(QueryClose(platform, window, skipCount), c.Allowed);
  EXPECT_EQ(platform.Calls, c.Calls);
  EXPECT_EQ(window.Calls, c.Cursor);
  EXPECT_EQ(skipCount, 5);
}

INSTANTIATE_TEST_SUITE_P(
    CloseCheck, CloseCheckRows,
    ::testing::Values(
        TCloseCase{"KeyMissing", [](TFakeClosePlatform& p) { p.Flag = TPasswordFlag::NoDesktopKey; }, true,
                   kUpToFlag, {}},
        // Off stands for 0, a missing value and a value of another type
        // (PasswordFlagOf below).
        TCloseCase{"PasswordOff", [](TFakeClosePlatform& p) { p.Flag = TPasswordFlag::Off; }, true, kUpToFlag,
                   kCursorAround},
        TCloseCase{"VerifierMissing", [](TFakeClosePlatform& p) { p.Verified = std::nullopt; }, true, kUpToVerify,
                   kCursorAround},
        TCloseCase{"PasswordAccepted", [](TFakeClosePlatform& p) { p.Verified = true; }, true, kUpToVerify,
                   kCursorAround},
        TCloseCase{"PasswordRefused", [](TFakeClosePlatform& p) { p.Verified = false; }, false, kUpToVerify,
                   kCursorAround},
        TCloseCase{"VerificationRaises", [](TFakeClosePlatform& p) { p.ThrowAt = "VerifyPassword"; }, true,
                   kUpToVerify, kCursorAround},
        TCloseCase{"FlagRaises", [](TFakeClosePlatform& p) { p.ThrowAt = "PasswordFlag"; }, true, kUpToFlag, {}}),
    test::CaseName);

TEST(CloseCheck, OtherFamiliesCloseAtOnceWithoutAskingMore) {
  TFakeClosePlatform platform;
  platform.Windows9x = false;
  platform.Verified = false;
  test::TRecordingSaverWindow window;
  int32_t skipCount = 0;
  EXPECT_TRUE(QueryClose(platform, window, skipCount));
  EXPECT_EQ(platform.Calls, TCalls{"IsWindows9xFamily"});
  EXPECT_TRUE(window.Calls.empty());
  EXPECT_EQ(skipCount, 0);
}

TEST(CloseCheck, APlatformThatCannotSayItsFamilyCloses) {
  TFakeClosePlatform platform;
  platform.ThrowAt = "IsWindows9xFamily";
  test::TRecordingSaverWindow window;
  int32_t skipCount = 0;
  EXPECT_TRUE(QueryClose(platform, window, skipCount));
  EXPECT_EQ(skipCount, 0);
}

TEST(CloseCheck, WithoutAPasswordOfItsOwnEveryCloseIsAllowedAtOnce) {
  TNoPasswordCheck platform;
  test::TRecordingSaverWindow window;
  int32_t skipCount = 0;
  EXPECT_TRUE(QueryClose(platform, window, skipCount));
  EXPECT_TRUE(window.Calls.empty());
  EXPECT_EQ(skipCount, 0);
}

TEST(CloseCheck, OnlyARegistryIntegerOtherThanZeroSetsTheFlag) {
  const struct {
    const char* Name;
    TRegistryDword Value;
    TPasswordFlag Flag;
  } cases[] = {
      {"one", {TRegistryReadStatus::Found, 1}, TPasswordFlag::On},
      {"above one", {TRegistryReadStatus::Found, 0x80000000u}, TPasswordFlag::On},
      {"zero", {TRegistryReadStatus::Found, 0}, TPasswordFlag::Off},
      {"missing", {TRegistryReadStatus::Missing, 0}, TPasswordFlag::Off},
      {"a string", {TRegistryReadStatus::OtherType, 1}, TPasswordFlag::Off},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(PasswordFlagOf(c.Value), c.Flag);
  }
}

TEST(CloseCheck, TheVerifierIsLoadedFromTheSystemDirectory) {
  const struct {
    const char* SystemDirectory;
    const char* Path;
  } cases[] = {
      {"C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS\\SYSTEM\\PASSWORD.CPL"},
      {"C:\\WINDOWS\\SYSTEM\\", "C:\\WINDOWS\\SYSTEM\\PASSWORD.CPL"},  // with its backslash
      {"", "PASSWORD.CPL"},                                          // no system directory
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.SystemDirectory);
    EXPECT_EQ(PasswordVerifierPath(c.SystemDirectory), c.Path);
  }
}

}  // namespace
}  // namespace qx
