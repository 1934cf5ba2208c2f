#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "saver/SaverFakes.h"
#include "saver/uCloseCheck.h"

namespace qx {
namespace {

using test::TFakeClosePlatform;
using TCalls = std::vector<std::string>;

const TCalls kUpToRead = {"PlatformId", "OpenKey Control Panel\\Desktop", "ShowCursor",
                          "ReadDword ScreenSaveUsePassword"};

TCalls Then(TCalls calls, const TCalls& more) {
  calls.insert(calls.end(), more.begin(), more.end());
  return calls;
}

const TCalls kVerify = {"SystemDirectory", "LoadLibrary C:\\WINDOWS\\SYSTEM\\PASSWORD.CPL",
                        "CallVerify VerifyScreenSavePwd", "FreeLibrary"};

struct TCloseCase {
  std::string Name;
  std::function<void(TFakeClosePlatform&)> Setup;
  bool Allowed;
  TCalls Calls;
};

class CloseCheckRows : public ::testing::TestWithParam<TCloseCase> {};

TEST_P(CloseCheckRows, DecidesAndReleasesEverything) {
  const TCloseCase& c = GetParam();
  TFakeClosePlatform platform;
  platform.Platform = 1;
  c.Setup(platform);
  int32_t skipCount = 0;
  EXPECT_EQ(QueryClose(platform, skipCount), c.Allowed);
  EXPECT_EQ(platform.Calls, c.Calls);
  EXPECT_EQ(skipCount, 5);
}

INSTANTIATE_TEST_SUITE_P(
    CloseCheck, CloseCheckRows,
    ::testing::Values(
        TCloseCase{"KeyMissing", [](TFakeClosePlatform& p) { p.KeyExists = false; }, true,
                   {"PlatformId", "OpenKey Control Panel\\Desktop"}},
        TCloseCase{"PasswordOff",
                   [](TFakeClosePlatform& p) { p.UsePassword = {TRegistryReadStatus::Found, 0}; }, true,
                   Then(kUpToRead, {"HideCursor", "CloseKey"})},
        TCloseCase{"ValueMissing",
                   [](TFakeClosePlatform& p) { p.UsePassword = {TRegistryReadStatus::Missing, 0}; }, true,
                   Then(kUpToRead, {"HideCursor", "CloseKey"})},
        TCloseCase{"ValueIsAString",
                   [](TFakeClosePlatform& p) { p.UsePassword = {TRegistryReadStatus::OtherType, 1}; }, true,
                   Then(kUpToRead, {"HideCursor", "CloseKey"})},
        TCloseCase{"LibraryMissing", [](TFakeClosePlatform& p) { p.LibraryExists = false; }, true,
                   Then(kUpToRead, {"SystemDirectory", "LoadLibrary C:\\WINDOWS\\SYSTEM\\PASSWORD.CPL",
                                    "HideCursor", "CloseKey"})},
        TCloseCase{"EntryMissing", [](TFakeClosePlatform& p) { p.EntryExists = false; }, true,
                   Then(Then(kUpToRead, kVerify), {"HideCursor", "CloseKey"})},
        TCloseCase{"PasswordAccepted", [](TFakeClosePlatform& p) { p.Verified = true; }, true,
                   Then(Then(kUpToRead, kVerify), {"HideCursor", "CloseKey"})},
        TCloseCase{"PasswordRefused", [](TFakeClosePlatform& p) { p.Verified = false; }, false,
                   Then(Then(kUpToRead, kVerify), {"HideCursor", "CloseKey"})},
        TCloseCase{"PasswordAboveOne",
                   [](TFakeClosePlatform& p) {
                     p.UsePassword = {TRegistryReadStatus::Found, 0x80000000u};
                     p.Verified = false;
                   },
                   false, Then(Then(kUpToRead, kVerify), {"HideCursor", "CloseKey"})},
        TCloseCase{"VerificationRaises", [](TFakeClosePlatform& p) { p.ThrowAt = "CallVerify"; }, true,
                   Then(Then(kUpToRead, kVerify), {"HideCursor", "CloseKey"})},
        TCloseCase{"ReadRaises", [](TFakeClosePlatform& p) { p.ThrowAt = "ReadDword"; }, true,
                   Then(kUpToRead, {"HideCursor", "CloseKey"})},
        TCloseCase{"OpenRaises", [](TFakeClosePlatform& p) { p.ThrowAt = "OpenKey"; }, true,
                   {"PlatformId", "OpenKey Control Panel\\Desktop"}},
        TCloseCase{"SystemDirectoryWithItsBackslash",
                   [](TFakeClosePlatform& p) {
                     p.SystemDir = "C:\\WINDOWS\\SYSTEM\\";
                     p.LibraryExists = false;
                   },
                   true,
                   Then(kUpToRead, {"SystemDirectory", "LoadLibrary C:\\WINDOWS\\SYSTEM\\PASSWORD.CPL",
                                    "HideCursor", "CloseKey"})},
        TCloseCase{"NoSystemDirectory",
                   [](TFakeClosePlatform& p) {
                     p.SystemDir = "";
                     p.LibraryExists = false;
                   },
                   true, Then(kUpToRead, {"SystemDirectory", "LoadLibrary PASSWORD.CPL", "HideCursor", "CloseKey"})}),
    [](const ::testing::TestParamInfo<TCloseCase>& info) { return info.param.Name; });

TEST(CloseCheck, OtherFamiliesCloseAtOnceWithoutTouchingAnything) {
  for (int32_t platformId : {0, 2, 3, -1}) {
    SCOPED_TRACE(platformId);
    TFakeClosePlatform platform;
    platform.Platform = platformId;
    platform.Verified = false;
    int32_t skipCount = 0;
    EXPECT_TRUE(QueryClose(platform, skipCount));
    EXPECT_EQ(platform.Calls, TCalls{"PlatformId"});
    EXPECT_EQ(skipCount, 0);
  }
}

TEST(CloseCheck, APlatformThatCannotSayItsFamilyCloses) {
  TFakeClosePlatform platform;
  platform.ThrowAt = "PlatformId";
  int32_t skipCount = 0;
  EXPECT_TRUE(QueryClose(platform, skipCount));
}

}  // namespace
}  // namespace qx
