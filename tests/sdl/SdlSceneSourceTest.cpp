// Where the saver takes its scene from: a program carrying a package, or a
// scene file, is used with the package found once, a bare project file is
// handed over to be read where it lies, and a file without a scene is
// refused by name.

#include "SdlSceneSource.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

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
  }
  test::TTempDir Files_;
};

TEST_F(SdlSceneSourceTest, AProjectFileIsReadWhereItLies) {
  const TSceneSource scene = ResolveScene("/unused", DemoScene());
  EXPECT_EQ(scene.Kind, TSceneSource::TKind::BareProject);
  EXPECT_EQ(scene.File, DemoScene());
  EXPECT_EQ(scene.EntryCount, 1);
}

TEST_F(SdlSceneSourceTest, AProgramCarryingAPackageIsUsedWithThePackageFoundOnce) {
  std::vector<uint8_t> program(1000, 0x90);
  const TBytes package = SerializePackage({ReadBytes(DemoScene()), {}});
  program.insert(program.end(), package.begin(), package.end());
  const std::string scr = Files_.File("Lake.scr");
  WriteBytes(scr, program);
  for (const auto& [programPath, sceneFile] : {std::pair<std::string, std::string>{"/unused", scr}, {scr, ""}}) {
    SCOPED_TRACE(sceneFile.empty() ? "the program itself" : "--scene");
    const TSceneSource scene = ResolveScene(programPath, sceneFile);
    EXPECT_EQ(scene.Kind, TSceneSource::TKind::Package);
    EXPECT_EQ(scene.File, scr);
    EXPECT_EQ(scene.HeaderOffset, 1000 + static_cast<int32_t>(kPackageMarkerLength));
    EXPECT_EQ(scene.EntryCount, 2);
  }
}

TEST_F(SdlSceneSourceTest, ASceneFileIsItsPackageFromTheFirstByte) {
  const std::string scene = Files_.File("lake.qxs");
  WriteBytes(scene, SerializePackage({ReadBytes(DemoScene()), {}, {1, 2, 3}}));
  const TSceneSource source = ResolveScene("/unused", scene);
  EXPECT_EQ(SceneFileKindOf(source), TSceneFileKind::SceneFile);
  EXPECT_EQ(source.HeaderOffset, static_cast<int32_t>(kPackageMarkerLength));
  EXPECT_EQ(source.EntryCount, 3);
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
      ResolveScene(plain, scene);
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
      ResolveScene("/unused", scene);
      ADD_FAILURE() << "accepted";
    } catch (const EQxError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(scene + " is not a regular file"), std::string::npos) << message;
    }
  }
}

TEST(SdlOwnProgramTest, IsTheRunningExecutable) {
  EXPECT_TRUE(fs::equivalent(OwnProgramPath(), "/proc/self/exe"));
}

}  // namespace
}  // namespace qx::sdl
