// Where the saver takes its scene from: a program carrying a package is
// used as it is, a bare project file is packed so the core reads it like
// any package, and a file without a scene is refused by name.

#include "SdlSceneSource.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "SdlTempDir.h"
#include "common/TestSupport.h"
#include "common/uErrors.h"
#include "scene/uProjectExtractor.h"
#include "scene/uPackageWriter.h"

namespace qx::sdl {
namespace {

namespace fs = std::filesystem;

std::string DemoScene() { return (test::BinaryDir() / "demo" / "demo.qxp").string(); }

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

class SdlSceneSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(DemoScene())) GTEST_SKIP() << "the demo scene is not built";
    setenv("TMPDIR", Parent_.Path().c_str(), 1);
    Dir_ = std::make_unique<TSdlTempDir>();
  }
  void TearDown() override { unsetenv("TMPDIR"); }

  test::TTempDir Parent_;
  test::TTempDir Files_;
  std::unique_ptr<TSdlTempDir> Dir_;
};

TEST_F(SdlSceneSourceTest, AProjectFileIsPackedAsEntryZero) {
  const std::string packed = ResolveSceneFile("/unused", DemoScene(), *Dir_);
  EXPECT_EQ(packed, Dir_->Directory() + TSdlTempDir::kPackedSceneName);
  int32_t offset = 0, count = 0;
  ASSERT_TRUE(FindPackage(packed, offset, count));
  EXPECT_EQ(count, 1);
  const std::string extracted = Files_.File("entry0.qxp");
  ExtractPackage(packed, {extracted});
  EXPECT_EQ(ReadBytes(extracted), ReadBytes(DemoScene()));
}

TEST_F(SdlSceneSourceTest, AProgramCarryingAPackageIsUsedAsItIs) {
  std::vector<uint8_t> program(1000, 0x90);
  const TBytes package = SerializePackage({ReadBytes(DemoScene()), {}});
  program.insert(program.end(), package.begin(), package.end());
  const std::string scr = Files_.File("Lake.scr");
  WriteBytes(scr, program);
  EXPECT_EQ(ResolveSceneFile("/unused", scr, *Dir_), scr);
  EXPECT_EQ(ResolveSceneFile(scr, "", *Dir_), scr);
  EXPECT_TRUE(fs::is_empty(Dir_->Path()));
}

TEST_F(SdlSceneSourceTest, FilesWithoutASceneAreRefusedByName) {
  const std::string plain = Files_.File("plain.bin");
  WriteBytes(plain, std::vector<uint8_t>(100, 7));
  const std::string missing = Files_.File("missing.qxp");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "carries no scene"},  // the program itself, without a package
      {plain, "holds no scene"},
      {missing, "Cannot open"},
  };
  for (const auto& [scene, words] : cases) {
    SCOPED_TRACE(scene);
    try {
      ResolveSceneFile(plain, scene, *Dir_);
      ADD_FAILURE() << "accepted";
    } catch (const EQxError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(words), std::string::npos) << message;
      EXPECT_NE(message.find(scene.empty() ? plain : scene), std::string::npos) << message;
    }
  }
}

// Reading a FIFO would wait for a writer for ever, a device may never end:
// each is refused at once, by name.
TEST_F(SdlSceneSourceTest, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  const std::string fifo = Files_.File("scene.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string directory = Files_.File("scene.dir");
  fs::create_directory(directory);
  const std::string linkToFifo = Files_.File("link-to-fifo");
  fs::create_symlink(fifo, linkToFifo);
  for (const std::string& scene : {fifo, directory, linkToFifo, std::string("/dev/null")}) {
    SCOPED_TRACE(scene);
    try {
      ResolveSceneFile("/unused", scene, *Dir_);
      ADD_FAILURE() << "accepted";
    } catch (const EQxError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(scene + " is not a regular file"), std::string::npos) << message;
    }
  }
  EXPECT_TRUE(fs::is_empty(Dir_->Path()));
}

TEST(SdlOwnProgramTest, IsTheRunningExecutable) {
  EXPECT_TRUE(fs::equivalent(OwnProgramPath(), "/proc/self/exe"));
}

}  // namespace
}  // namespace qx::sdl
