// A huge file given as a bare project file (the Linux saver's --scene): it
// is read where it lies, field by field, and refused at the first field
// whose size its bytes cannot hold, without a copy on disk or in memory.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/AllocationProbe.h"
#include "common/TestSupport.h"
#include "saver/SaverFakes.h"
#include "saver/uSaverSession.h"
#include "scene/uSceneRecords.h"

namespace qx {
namespace {

TEST(LargeSceneTest, AHugeBareProjectFileIsRefusedWithoutCopyingOrHoldingIt) {
  test::TTempDir dir;
  const std::string huge = dir.File("huge.qxp");
  {
    std::ofstream out(huge, std::ios::binary);
    out.write(ProjectSignature.data(), static_cast<std::streamsize>(ProjectSignature.size()));
  }
  // 2 GB that cost no disk: a sparse file, zeros after the signature.
  std::filesystem::resize_file(huge, uint64_t{2} << 30);

  test::TRecordingSaverWindow window;
  test::TFakeClock clock;
  test::TDirectoryTempFiles tempFiles;
  test::TRecordingMessageBox messages;
  test::TMemorySettingsStore settings;
  test::TRecordingMixerFactory mixers;
  test::TFakeClosePlatform platform;
  test::THeldWavePreparer preparer;
  const size_t before = test::AllocationInUse();
  test::ResetAllocationPeak();
  test::ResetLargestAllocation();
  {
    TSaverSession session(TSaverSeams{window, clock, tempFiles, messages, settings, mixers, platform, preparer},
                          BareProjectSource(huge), false);
    EXPECT_FALSE(session.Show());
    EXPECT_TRUE(session.Closed());
  }
  EXPECT_LT(test::LargestAllocation(), size_t{1} << 20);
  EXPECT_LT(test::AllocationPeak() - before, size_t{4} << 20);

  ASSERT_EQ(messages.Messages.size(), 1u);
  EXPECT_EQ(messages.Messages[0].Text.rfind("File: " + huge + "\r\n", 0), 0u) << messages.Messages[0].Text;
  EXPECT_TRUE(tempFiles.Files().empty()) << "nothing is copied into the temporary directory";
  EXPECT_TRUE(std::filesystem::exists(huge)) << "the user's file is left where it is";
  EXPECT_EQ(preparer.Starts, 0);
}

}  // namespace
}  // namespace qx
