// Telling scene files apart once: a project file, a scene file (the package
// alone), a program carrying a package, and what holds no scene; and the
// WAVs a project file on its own finds beside it.

#include "scene/uSceneFileKind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/SceneFixtures.h"
#include "common/TestSupport.h"
#include "common/uMessageBox.h"
#include "scene/uByteWriter.h"
#include "scene/uPackageWriter.h"
#include "scene/uProjectWriter.h"
#include "scene/uQXProject.h"
#include "scene/uSceneLoad.h"

namespace qx {
namespace {

TBytes Concat(TBytes front, const TBytes& back) {
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

TBytes Text(const std::string& text) { return TBytes(text.begin(), text.end()); }

struct TKindCase {
  const char* Name;
  TBytes Bytes;
  TSceneFileKind Kind;
  int32_t HeaderOffset;  // for a package
};

std::vector<TKindCase> KindCases() {
  const TBytes project = SerializeProject(test::QuadrantScene(8, 6));
  const TBytes package = SerializePackage({project, {}, test::WaveFileBytes(16, 5)});
  const TBytes elf = Concat(Text("\x7f" "ELF"), test::ProgramCode());
  const TBytes scr = Concat(Text("MZ"), test::ProgramCode());
  const int32_t marker = static_cast<int32_t>(kPackageMarkerLength);
  return {
      {"project.qxp", project, TSceneFileKind::ProjectFile, 0},
      {"scene.qxs", package, TSceneFileKind::SceneFile, marker},
      {"linux-saver", Concat(elf, package), TSceneFileKind::Program, static_cast<int32_t>(elf.size()) + marker},
      {"lake.scr", Concat(scr, package), TSceneFileKind::Program, static_cast<int32_t>(scr.size()) + marker},
      {"a project file after a program", Concat(scr, project), TSceneFileKind::NoScene, 0},
      {"garbage", Text("not a scene at all, just words"), TSceneFileKind::NoScene, 0},
      {"the signature cut short", Text("QX0606"), TSceneFileKind::NoScene, 0},
      {"empty", {}, TSceneFileKind::NoScene, 0},
  };
}

TEST(SceneFileKindTest, EachFileIsToldApartByItsFirstBytesAndItsPackage) {
  test::TTempDir dir;
  for (const TKindCase& entry : KindCases()) {
    SCOPED_TRACE(entry.Name);
    const std::string file = dir.File("file.bin");
    WriteFileBytes(file, entry.Bytes);
    const TSceneSource source = ClassifySceneFile(file);
    EXPECT_EQ(SceneFileKindOf(source), entry.Kind);
    EXPECT_EQ(source.File, file);
    if (entry.Kind == TSceneFileKind::SceneFile || entry.Kind == TSceneFileKind::Program) {
      EXPECT_EQ(source.HeaderOffset, entry.HeaderOffset);
      EXPECT_EQ(source.EntryCount, 3);
    }
    if (entry.Kind == TSceneFileKind::ProjectFile) {
      EXPECT_EQ(source.EntryCount, 1);
    }
  }
}

TEST(SceneFileKindTest, AFileThatCannotBeReadHoldsNoScene) {
  test::TTempDir dir;
  EXPECT_EQ(SceneFileKindOf(ClassifySceneFile(dir.File("missing.qxs"))), TSceneFileKind::NoScene);
  EXPECT_EQ(SceneFileKindOf(ClassifySceneFile(dir.Path().string())), TSceneFileKind::NoScene);
}

TEST(SceneFileKindTest, EveryKindHasItsName) {
  EXPECT_STREQ(SceneFileKindName(TSceneFileKind::ProjectFile), "project file");
  EXPECT_STREQ(SceneFileKindName(TSceneFileKind::SceneFile), "scene file");
  EXPECT_STREQ(SceneFileKindName(TSceneFileKind::Program), "program with a scene package");
  EXPECT_STREQ(SceneFileKindName(TSceneFileKind::NoScene), "no scene");
}

TEST(SoundNameBesideTest, KeepsOnlyTheNamesLastComponent) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"rain.wav", "rain.wav"},
      {"C:\\My Sounds\\rain.wav", "rain.wav"},
      {"/home/me/sounds/rain.wav", "rain.wav"},
      {"../rain.wav", "rain.wav"},
      {"..\\..\\rain.wav", "rain.wav"},
      {"sounds/", ""},
      {"..", ""},
      {".", ""},
      {"a/..", ""},
      {"", ""},
  };
  for (const auto& [slotName, name] : cases) {
    SCOPED_TRACE(slotName);
    EXPECT_EQ(SoundNameBeside(slotName), name);
  }
}

class SoundsBesideProjectTest : public ::testing::Test {
 protected:
  // A project in its own folder, with slots of the given names.
  TSceneSource LoadProject(const std::vector<std::string>& slotNames) {
    test::TSceneBuilder builder(8, 6);
    for (size_t i = 0; i < slotNames.size(); ++i) builder.Sound(i, test::SoundSlot(slotNames[i], Loop));
    WriteFileBytes(Folder() + "lake.qxp", SerializeProject(builder));
    const TSceneSource bare = BareProjectSource(Folder() + "lake.qxp");
    EXPECT_TRUE(Project.LoadFromFile(bare.File));
    return bare;
  }
  std::string Folder() const { return Dir.File("scene") + "/"; }
  void SetUp() override { std::filesystem::create_directory(Dir.File("scene")); }

  test::TTempDir Dir;
  TSilentMessageBox Messages;
  TProject Project{Messages};
};

TEST_F(SoundsBesideProjectTest, TheWavsBesideTheProjectBecomeItsSoundEntries) {
  const TSceneSource bare = LoadProject({"C:\\Sounds\\rain.wav", "birds.wav", "missing.wav"});
  const TBytes rain = test::WaveFileBytes(16, 7);
  const TBytes birds = test::WaveFileBytes(32, 9);
  WriteFileBytes(Folder() + "rain.wav", rain);
  WriteFileBytes(Folder() + "birds.wav", birds);

  const TSceneSource source = SoundsBesideProject(bare, Project);

  EXPECT_EQ(source.Kind, TSceneSource::TKind::BareProject);
  EXPECT_EQ(source.EntryCount, 5);
  EXPECT_EQ(source.SoundFiles, (std::vector<std::string>{Folder() + "rain.wav", Folder() + "birds.wav", ""}));
  const std::vector<std::string> targets = {"", "", Dir.File("2.wav"), Dir.File("3.wav"), Dir.File("4.wav")};
  ExtractSceneEntries(source, targets);
  EXPECT_EQ(ReadFileBytes(targets[2]), rain);
  EXPECT_EQ(ReadFileBytes(targets[3]), birds);
  EXPECT_FALSE(std::filesystem::exists(targets[4]));
  EXPECT_EQ(ReadFileBytes(Folder() + "rain.wav"), rain) << "the user's file stays as it is";
}

TEST_F(SoundsBesideProjectTest, ANameWithAPathIsNeverReadOutsideTheFolder) {
  const TSceneSource bare = LoadProject({"../outside.wav", "..", "sub/../../outside.wav"});
  WriteFileBytes(Dir.File("outside.wav"), test::WaveFileBytes(16, 3));

  const TSceneSource source = SoundsBesideProject(bare, Project);

  EXPECT_TRUE(source.SoundFiles.empty()) << "no WAV is beside the project";
  EXPECT_EQ(source.EntryCount, 1);
  WriteFileBytes(Folder() + "outside.wav", test::WaveFileBytes(8, 4));
  EXPECT_EQ(SoundsBesideProject(bare, Project).SoundFiles,
            (std::vector<std::string>{Folder() + "outside.wav", "", Folder() + "outside.wav"}));
}

}  // namespace
}  // namespace qx
