/*
 * Checks what a TProject holds after it is created, after a successful load and after a failed
 * one. Each test writes a serialised scene to a temporary file and calls LoadFromFile, which
 * returns false and reports through the message box passed to the project when something goes
 * wrong. A recording box stands in for a real one, so the tests can read the title, icon and text.
 * A failed load clears the pictures, the mask and the records but keeps texts, sounds and speed,
 * and the tests check the two groups separately.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/CompilerQuirks.h"
#include "common/SceneFixtures.h"
#include "common/TestSupport.h"
#include "scene/uQXProject.h"
#include "uImageIO.h"
#include "scene/uProjectWriter.h"

namespace qx {
namespace {

using TSlots = std::array<TSoundSlot, kSoundSlotCount>;

TSoundSlot Slot(const std::string& name, int32_t mode = FixedInterval, int32_t intervalMin = 7) {
  TSoundSlot slot;
  slot.SetFileName(name);
  slot.PlayMode = mode;
  slot.IntervalMin = intervalMin;
  return slot;
}

// A 16 x 8 scene: the top half land, the bottom half water region 1.
TProjectFileContents SmallScene() {
  TWaveParam wave;
  wave.Amplitude = 5;
  wave.Period = 360;
  return test::TSceneBuilder(16, 8)
      .PictureQuality(80)
      .Wave(wave)
      .Weather(TWeatherParam{1, 300, 10, 0, 0, 0})
      .Sound(0, Slot("wind.wav"))
      .Sound(1, Slot("birds.wav"));
}

// Box is declared before Project, so it exists when the project receives it and is destroyed after
// the project.
class ProjectTest : public ::testing::Test {
 protected:
  bool Load(const TBytes& bytes) {
    WriteFileBytes(FileName(), bytes);
    return Project.LoadFromFile(FileName());
  }
  bool Load(const TProjectFileContents& scene) { return Load(SerializeProject(scene)); }
  std::string FileName() const { return Dir.File("scene.qxp"); }

  // Texts, sounds and speed are left out on purpose: they survive a failed load, so this check
  // also holds for a project that had loaded a scene before.
  void ExpectEmptyItems() const {
    EXPECT_EQ(Project.Picture().Width(), 0);
    EXPECT_EQ(Project.Picture().Height(), 0);
    EXPECT_TRUE(Project.Thumbnail().Empty());
    EXPECT_TRUE(Project.Mask().Empty());
    ExpectZeroRecords();
  }
  void ExpectZeroRecords() const {
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Project.GetWaveParam(k), TWaveParam{}) << "wave record " << k;
    EXPECT_EQ(Project.WeatherParam(), TWeatherParam{});
  }

  test::TTempDir Dir;
  test::TRecordingMessageBox Box;
  TProject Project{Box};
};

TEST_F(ProjectTest, ANewProjectIsEmpty) {
  EXPECT_EQ(Project.Speed(), 100);
  EXPECT_EQ(Project.SoundCount(), 0);
  EXPECT_EQ(Project.Title(), "");
  EXPECT_EQ(Project.Description(), "");
  EXPECT_EQ(Project.Sounds(), TSlots{});
  ExpectEmptyItems();
}

TEST_F(ProjectTest, LoadingTakesEveryItem) {
  const TProjectFileContents scene = SmallScene();
  ASSERT_TRUE(Load(scene));
  EXPECT_TRUE(Box.Messages.empty());
  EXPECT_EQ(Project.Title(), "Lake");
  EXPECT_EQ(Project.Description(), "Still water\r\nat dusk");
  EXPECT_EQ(Project.Picture().Width(), 16);
  EXPECT_EQ(Project.Picture().Height(), 8);
  EXPECT_EQ(Project.Thumbnail().Width(), 8);
  EXPECT_EQ(Project.Thumbnail().Height(), 6);
  ASSERT_EQ(Project.Mask().Width(), 16);
  ASSERT_EQ(Project.Mask().Height(), 8);
  EXPECT_EQ(Project.Mask().Pixel(0, 7), 0x000000FFu);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Project.GetWaveParam(k), scene.WaveParams[static_cast<size_t>(k)]);
  EXPECT_EQ(Project.WeatherParam(), scene.Weather);
  EXPECT_EQ(Project.Sounds(), *scene.Sounds);
  EXPECT_EQ(Project.SoundCount(), 2);
}

TEST_F(ProjectTest, AFailedLoadShowsTheFileAndTheErrorInAnErrorBox) {
  TBytes badSignature = SerializeProject(SmallScene());
  badSignature[0] = 'q';
  const TBytes full = SerializeProject(SmallScene());
  // 40 bytes end exactly after the description: 8 for the signature, 4 + 4 for the title "Lake"
  // and 4 + 20 for the description. The reader then finds no thumbnail size.
  const TBytes cut(full.begin(), full.begin() + 40);
  struct TCase {
    const TBytes* Bytes;  // none: the file does not exist
    const char* Error;
  };
  for (const TCase& test : {TCase{&badSignature, "Incorrect Project File!"}, TCase{&cut, "Read beyond end of file"},
                            TCase{nullptr, "File not found"}}) {
    SCOPED_TRACE(test.Error);
    // The box collects messages across the loop, and the file of the previous case would still
    // exist. Both are cleared so that each case sees one message and the last one really finds no
    // file.
    Box.Messages.clear();
    std::filesystem::remove(FileName());
    const bool loaded = test.Bytes ? Load(*test.Bytes) : Project.LoadFromFile(FileName());
    EXPECT_FALSE(loaded);
    ASSERT_EQ(Box.Messages.size(), 1u);
    EXPECT_EQ(Box.Messages[0].Title, "Error");
    EXPECT_EQ(Box.Messages[0].Icon, TMessageIcon::Error);
    EXPECT_EQ(Box.Messages[0].Text, "File: " + FileName() + "\r\n" + test.Error);
    ExpectEmptyItems();
  }
}

TEST_F(ProjectTest, AFailedLoadKeepsTheTextsSoundsAndSpeedAndAllowsALaterLoad) {
  ASSERT_TRUE(Load(SmallScene()));
  Project.SetSpeed(250);
  TBytes bad = SerializeProject(SmallScene());
  // Breaks the signature, so the load fails at the very start of the file. The pictures of the
  // earlier scene are cleared all the same.
  bad[3] = '!';
  EXPECT_FALSE(Load(bad));
  EXPECT_EQ(Project.Title(), "Lake");
  EXPECT_EQ(Project.Description(), "Still water\r\nat dusk");
  EXPECT_EQ(Project.Sounds(), *SmallScene().Sounds);
  EXPECT_EQ(Project.Speed(), 250);
  ExpectEmptyItems();

  TProjectFileContents other = SmallScene();
  other.Title = "Bay";
  EXPECT_TRUE(Load(other));
  EXPECT_EQ(Project.Title(), "Bay");
  EXPECT_EQ(Project.Picture().Width(), 16);
  EXPECT_EQ(Project.Speed(), 250);
}

// The picture's header is intact, so reading succeeds and the failure comes when the project takes
// the items over one by one. The mask has already arrived by then; the thumbnail, records, texts
// and sounds have not.
TEST_F(ProjectTest, AFailureWhileHandingOverKeepsWhatWasHandedOverBefore) {
  TProjectFileContents scene = SmallScene();
  scene.PictureJpeg = test::CutJpegInScanData(scene.PictureJpeg);
  EXPECT_FALSE(Load(scene));
  ASSERT_EQ(Box.Messages.size(), 1u);
  EXPECT_EQ(Project.Mask().Width(), 16) << "the mask comes before the picture";
  EXPECT_TRUE(Project.Thumbnail().Empty()) << "the thumbnail comes after it";
  ExpectZeroRecords();
  EXPECT_EQ(Project.Title(), "");
  EXPECT_EQ(Project.SoundCount(), 0);
}

TEST_F(ProjectTest, ANewSpeedOutlastsALoad) {
  Project.SetSpeed(45);
  ASSERT_TRUE(Load(SmallScene()));
  EXPECT_EQ(Project.Speed(), 45);
}

TEST_F(ProjectTest, SoundSlotsAndTheSingleSoundOfOlderFiles) {
  TSlots twoUsed{};
  twoUsed[0] = Slot("a.wav");
  twoUsed[1] = Slot("b.wav");
  twoUsed[2] = Slot("", FixedInterval, 9);  // unused; its other fields stay
  TSlots gap{};
  gap[0] = Slot("a.wav");
  gap[2] = Slot("c.wav");
  TSlots eight{};
  // GCC bug 105329: a bogus -Wrestrict inside std::string's operator+ at -O3.
  QX_GCC_IGNORE_BEGIN("-Wrestrict")
  for (size_t k = 0; k < eight.size(); ++k) eight[k] = Slot("s" + std::to_string(k) + ".wav");
  QX_GCC_IGNORE_END

  struct TCase {
    const char* Name;
    std::optional<TSlots> Stored;  // none: an older file without slots
    std::string SoundName;
    int32_t Count;
    int AddedTo;  // the slot that takes the single sound, or -1
  };
  const std::string longName(300, 'n');
  // The count stops at the first slot without a name: with slots 0 and 2 used it is 1, and once
  // the single sound fills slot 1 it becomes 3. The text for no sound is matched in any mix of
  // capitals, but a trailing space makes it an ordinary name. With all eight slots used, the
  // single sound is dropped.
  const TCase cases[] = {
      {"older file with a sound", std::nullopt, "rain.wav", 1, 0},
      {"no sound, capitals", std::nullopt, "<NO SOUND>", 0, -1},
      {"no sound, small letters", std::nullopt, "<no sound>", 0, -1},
      {"no sound, mixed", std::nullopt, "<No SoUnD>", 0, -1},
      {"empty name", std::nullopt, "", 0, -1},
      {"not quite no sound", std::nullopt, "<NO SOUND> ", 1, 0},
      {"a long name is cut", std::nullopt, longName, 1, 0},
      {"after two used slots", twoUsed, "rain.wav", 3, 2},
      {"slots 0 and 2 used", gap, "", 1, -1},
      {"into the gap", gap, "rain.wav", 3, 1},
      {"eight used slots", eight, "", 8, -1},
      {"dropped when all eight are used", eight, "rain.wav", 8, -1},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    TProjectFileContents scene = SmallScene();
    scene.Sounds = test.Stored;
    scene.SoundName = test.SoundName;
    ASSERT_TRUE(Load(scene));
    EXPECT_EQ(Project.SoundCount(), test.Count);
    TSlots expected = test.Stored.value_or(TSlots{});
    // Taking the single sound changes only the name and the play mode of the first free slot. In
    // the case with two used slots, slot 2 therefore keeps its interval of 9. A name of 300
    // characters is cut to 255.
    if (test.AddedTo >= 0) {
      TSoundSlot& slot = expected[static_cast<size_t>(test.AddedTo)];
      slot.SetFileName(test.SoundName.substr(0, 255));
      slot.PlayMode = Loop;
    }
    EXPECT_EQ(Project.Sounds(), expected);
  }
}

}  // namespace
}  // namespace qx
