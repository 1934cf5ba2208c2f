#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "render/uWaveGenerator.h"
#include "saver/SaverFakes.h"
#include "common/SceneFixtures.h"
#include "saver/uSaverSession.h"
#include "scene/uQXProject.h"

namespace qx {
namespace {

using test::QuadrantScene;
using test::SoundSlot;
using test::TFakeClock;
using TNames = std::vector<std::string>;

// An empty value leaves that setting to the store; a given one applies to this session alone and
// is not written to the store here.
TSettingsOverrides Overrides(std::optional<bool> stretch, std::optional<bool> proportional) {
  TSettingsOverrides overrides;
  overrides.Stretch = stretch;
  overrides.Proportional = proportional;
  return overrides;
}

class SaverSessionTest : public ::testing::Test {
 protected:
  // The name depends on Windowed, so a windowed test must set the flag before WriteScene.
  // Otherwise the scene is written as lake.scr and the session looks for lake.exe.
  std::string Program() const { return ProgramDir.File(Windowed ? "lake.exe" : "lake.scr"); }
  // The name is appended as it is, so the directory text has to end with a separator.
  std::string Temp(const std::string& name) { return TempFiles.Directory() + name; }

  // The scene followed by entry 1 and the given number of sound entries.
  void WriteScene(const TProjectFileContents& scene, int soundEntries) {
    std::vector<TBytes> entries = {SerializeProject(scene), test::EntryPadding()};
    // The sound of slot k becomes entry k + 2, which is why slot 0 is later found as ~QXSnd2.wav.
    // Each sound gets its own sample value, 100 + k.
    for (int k = 0; k < soundEntries; ++k) entries.push_back(test::WaveFileBytes(64, static_cast<int16_t>(100 + k)));
    test::WriteProgram(Program(), entries);
  }

  // Only constructs the session; nothing is shown yet. When a test calls this again, the new
  // session is built before the assignment destroys the old one, so the old one's destructor runs
  // after the new constructor.
  TSaverSession& Start(TSettingsOverrides overrides = {}) {
    Session = std::make_unique<TSaverSession>(
        TSaverSeams{Window, Clock, TempFiles, Messages, Settings, Mixers, Platform, Preparer}, Program(), Windowed, overrides);
    return *Session;
  }

  // Starts and shows; the session must prepare its run.
  TSaverSession& Show(TSettingsOverrides overrides = {}) {
    Start(overrides);
    EXPECT_TRUE(Session->Show());
    return *Session;
  }

  bool Frame(bool done = true) {
    Session->Idle(done);
    return done;
  }

  // The store is keyed by section and name, as in Config/Speed, with every value as text. Call
  // this before Show.
  void SetSetting(const std::string& key, const std::string& value) { Settings.Values["Config/" + key] = value; }

  test::TScopedSeed Seed{7};
  test::TTempDir ProgramDir;
  // Read by both Program and Start, so it has to be set before either is used.
  bool Windowed = false;
  test::TRecordingSaverWindow Window;
  TFakeClock Clock;
  test::TDirectoryTempFiles TempFiles;
  test::TRecordingMessageBox Messages;
  test::TMemorySettingsStore Settings;
  test::TRecordingMixerFactory Mixers;
  test::TFakeClosePlatform Platform;
  // Unless a test sets Hold, the sounds are prepared inside the call to Start, and no later
  // release is needed.
  test::THeldWavePreparer Preparer;
  // Declared last so that it is destroyed first: the session works with the fakes above until its
  // destructor has ended.
  std::unique_ptr<TSaverSession> Session;
};

// ---- Showing ------------------------------------------------------------

TEST_F(SaverSessionTest, ShowingPreparesTheWholeRun) {
  TProjectFileContents scene = QuadrantScene(40, 30);
  (*scene.Sounds)[0] = SoundSlot("wind.wav", Loop);
  (*scene.Sounds)[1] = SoundSlot("birds.wav", FixedInterval, 10);
  WriteScene(scene, 2);
  Platform.Windows9x = true;
  std::set<std::string> extracted;  // when the window is placed: loaded, sounds not yet prepared
  // The hook runs in the middle of FormShow and so catches a state that is gone when FormShow
  // returns.
  Window.OnPlace = [&] { extracted = TempFiles.Files(); };

  TSaverSession& session = Show();

  EXPECT_EQ(extracted, std::set<std::string>{})
      << "the project file is gone once loaded; the sounds are extracted when they are prepared";

  ASSERT_EQ(Mixers.Configs.size(), 1u);
  // Comparing the bytes covers the whole configuration, including fields added to it later.
  EXPECT_EQ(std::memcmp(&Mixers.Configs[0], &SaverMixConfig, sizeof(TMixConfig)), 0);
  ASSERT_NE(Mixers.Mixer, nullptr);
  EXPECT_EQ(Mixers.Mixer->Channels, 255u);
  EXPECT_TRUE(Mixers.Mixer->Activated);
  // The order matters as well as the calls. The window covers the screen before it goes full
  // screen, and the caption comes last, so a showing that is cut short leaves no caption in the
  // log.
  EXPECT_EQ(Window.Calls, (TNames{"Place 0 0 320 240", "EnterFullScreen", "SaverRunning on", "HideCursor", "Caption Pond"}));
  // The index is the entry number. Entry 1, the padding, keeps an empty name so that the sounds
  // still start at index 2.
  EXPECT_EQ(session.TargetNames(), (TNames{Temp("~QXTemp.QXP"), "", Temp("~QXSnd2.wav"), Temp("~QXSnd3.wav")}));
  EXPECT_EQ(session.Project()->Sounds()[0].FileNameText(), Temp("~QXSnd2.wav"));
  EXPECT_EQ(session.Project()->Sounds()[1].FileNameText(), Temp("~QXSnd3.wav"));
  EXPECT_EQ(Mixers.Mixer->Opened, (TNames{Temp("~QXSnd2.wav"), Temp("~QXSnd3.wav")}));
  // The 40 x 30 picture has the screen's proportions and is enlarged eight times, to 320 x 240.
  EXPECT_EQ(session.Generator()->Width(), 320);
  EXPECT_EQ(session.Generator()->Height(), 240);
  // -1 stands for no position yet: no mouse event has been counted.
  EXPECT_EQ(session.LastMouseX(), -1);
  EXPECT_EQ(session.LastMouseY(), -1);
  EXPECT_TRUE(TempFiles.Files().empty()) << "every extracted file is deleted once its content is in memory";
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(SaverSessionTest, TheLoopSoundIsQueuedBeforeTheFirstFrame) {
  TProjectFileContents scene = QuadrantScene(40, 30);
  (*scene.Sounds)[0] = SoundSlot("wind.wav", Loop);
  (*scene.Sounds)[1] = SoundSlot("birds.wav", FixedInterval, 10);
  WriteScene(scene, 2);
  Show();
  // Two slots are in use, but the interval sound first has to wait its ten seconds, so only the
  // loop has been queued.
  ASSERT_EQ(Mixers.Mixer->Plays.size(), 1u);
  EXPECT_EQ(Mixers.Mixer->Plays[0].Channel, 0);
  EXPECT_EQ(Mixers.Mixer->Plays[0].Flags, kPlayAtOutputNow);
  EXPECT_EQ(Mixers.Mixer->Plays[0].LoopCount, kLoopForever);
  EXPECT_EQ(Window.Draws, 0);
}

TEST_F(SaverSessionTest, ASoundTheMixerCannotOpenIsDeletedToo) {
  TProjectFileContents scene = QuadrantScene(40, 30);
  (*scene.Sounds)[0] = SoundSlot("wind.wav", FixedInterval, 5);
  (*scene.Sounds)[1] = SoundSlot("birds.wav", Loop);
  WriteScene(scene, 2);
  // Placing is the right moment for this: the mixer exists by then, and no sound has been opened.
  // Setting it before Show would have no mixer to set it on.
  Window.OnPlace = [&] { Mixers.Mixer->Unreadable.insert(Temp("~QXSnd3.wav")); };

  TSaverSession& session = Show();

  EXPECT_EQ(Mixers.Mixer->Opened, TNames{Temp("~QXSnd2.wav")});
  // One failed sound switches off its own channel only; the other keeps running.
  EXPECT_TRUE(session.Sounds().Channel(0).Active);
  EXPECT_FALSE(session.Sounds().Channel(1).Active);
  EXPECT_TRUE(TempFiles.Files().empty()) << "each sound is deleted once opened or known unused";
}

TEST_F(SaverSessionTest, APackageWithoutSoundEntriesLeavesNoSlotAFile) {
  TProjectFileContents scene = QuadrantScene(40, 30);
  (*scene.Sounds)[0] = SoundSlot("wind.wav", Loop);
  (*scene.Sounds)[1] = SoundSlot("birds.wav", Loop);
  // The slots name files, but the package brings none. They must become unused, or the session
  // would go on to open wind.wav and birds.wav by the names the scene gives.
  WriteScene(scene, 0);

  TSaverSession& session = Show();

  EXPECT_EQ(session.TargetNames(), (TNames{Temp("~QXTemp.QXP"), ""}));
  EXPECT_FALSE(session.Project()->Sounds()[0].Used());
  EXPECT_FALSE(session.Project()->Sounds()[1].Used());
  EXPECT_TRUE(Mixers.Mixer->Opened.empty());
  EXPECT_TRUE(Mixers.Mixer->Plays.empty());
  EXPECT_TRUE(TempFiles.Files().empty());
}

TEST_F(SaverSessionTest, MoreSoundEntriesThanUsedSlotsAreExtractedOnlyUpToEntryNine) {
  TProjectFileContents scene = QuadrantScene(40, 30);
  (*scene.Sounds)[0] = SoundSlot("wind.wav", Loop);
  WriteScene(scene, 10);  // entries 2 to 11

  TSaverSession& session = Show();

  // Twelve entries are packed, yet the names stop at index 9. Entries 10 and 11 get no name and
  // are not extracted.
  ASSERT_EQ(session.TargetNames().size(), 10u);
  EXPECT_EQ(session.TargetNames()[9], Temp("~QXSnd9.wav"));
  EXPECT_EQ(session.Project()->SoundCount(), 1);
  // Eight sounds have names, but the scene uses one slot, so the mixer is asked to open just the
  // first of them.
  EXPECT_EQ(Mixers.Mixer->Opened, TNames{Temp("~QXSnd2.wav")});
  EXPECT_TRUE(TempFiles.Files().empty()) << "the unused sounds are deleted too";
  for (const std::string& deleted : TempFiles.Deleted) EXPECT_EQ(deleted.find("~QXSnd10"), std::string::npos);
}

TEST_F(SaverSessionTest, APackageClaimingMillionsOfEntriesNamesOnlyTen) {
  WriteScene(QuadrantScene(40, 30), 1);
  TBytes program = ReadFileBytes(Program());
  // The number of entries is stored as 32 bits right behind the marker. Overwriting it leaves the
  // real content as it was and changes only what the package claims.
  const auto marker = StoredPackageMarker();
  const auto at = std::search(program.begin(), program.end(), marker.begin(), marker.end());
  ASSERT_NE(at, program.end());
  const int32_t claimed = 50'000'000;
  std::memcpy(&*(at + static_cast<ptrdiff_t>(marker.size())), &claimed, sizeof claimed);
  WriteFileBytes(Program(), program);

  TSaverSession& session = Show();

  // The claimed number is reported as read, while the list of names stays at ten. Its size must
  // not follow the number in the file, or a damaged package could ask for an enormous list.
  EXPECT_EQ(session.EntryCount(), claimed);
  EXPECT_EQ(session.TargetNames().size(), 10u);
  EXPECT_TRUE(TempFiles.Files().empty());
}

// ---- Sounds prepared while the frames run -------------------------------

TEST_F(SaverSessionTest, TheFirstFrameDoesNotWaitForTheSounds) {
  TProjectFileContents scene = QuadrantScene(40, 30);
  (*scene.Sounds)[0] = SoundSlot("wind.wav", Loop);
  (*scene.Sounds)[1] = SoundSlot("birds.wav", FixedInterval, 10);
  WriteScene(scene, 2);
  // With Hold set, Start only stores the requests, so the session runs its first frame with every
  // sound still outstanding.
  Preparer.Hold = true;

  TSaverSession& session = Show();
  Frame();

  EXPECT_EQ(Window.Draws, 1) << "the frame is drawn while the sounds are still being prepared";
  EXPECT_TRUE(Mixers.Mixer->Opened.empty());
  EXPECT_TRUE(Mixers.Mixer->Plays.empty());
  EXPECT_FALSE(session.Sounds().Channel(0).Active) << "a slot without its wave has not started";
  EXPECT_FALSE(session.SoundsPrepared());

  // Release makes the waves ready but tells the session nothing. The session collects them in its
  // next idle call, so the Frame below is needed before anything is opened or played.
  Preparer.Release();
  Frame();

  EXPECT_EQ(Mixers.Mixer->Opened, (TNames{Temp("~QXSnd2.wav"), Temp("~QXSnd3.wav")}));
  ASSERT_EQ(Mixers.Mixer->Plays.size(), 1u) << "the loop starts at the first frame after its wave is ready";
  EXPECT_EQ(Mixers.Mixer->Plays[0].Channel, 0);
  EXPECT_EQ(Mixers.Mixer->Plays[0].LoopCount, kLoopForever);
  EXPECT_TRUE(session.SoundsPrepared());
  EXPECT_TRUE(TempFiles.Files().empty()) << "each sound's file is deleted once it is in memory";

  // Ten seconds after the loop began, the interval sound is due. It adds a single play, while the
  // loop, queued once to repeat forever, is not queued again.
  Clock.Now += 10000;  // the interval counts from the start of the run
  Frame();
  ASSERT_EQ(Mixers.Mixer->Plays.size(), 2u);
  EXPECT_EQ(Mixers.Mixer->Plays[1].Channel, 1);
  EXPECT_EQ(Mixers.Mixer->Plays[1].LoopCount, kPlayOnce);
}

TEST_F(SaverSessionTest, AnIntervalThatPassedDuringPreparationPlaysOnceTheWaveIsReady) {
  TProjectFileContents scene = QuadrantScene(40, 30);
  (*scene.Sounds)[0] = SoundSlot("bell.wav", FixedInterval, 2);
  WriteScene(scene, 1);
  Preparer.Hold = true;
  Show();
  // Five seconds pass two due times of the two-second interval, at 2000 and 4000 ms, while the
  // wave is still missing.
  Clock.Now += 5000;
  Frame();
  EXPECT_TRUE(Mixers.Mixer->Plays.empty());

  Preparer.Release();
  Frame();

  // The missed times are not made up one by one: a single play follows, however many intervals
  // went by.
  ASSERT_EQ(Mixers.Mixer->Plays.size(), 1u);
  EXPECT_EQ(Mixers.Mixer->Plays[0].LoopCount, kPlayOnce);
}

TEST_F(SaverSessionTest, InputWhileTheSoundsArePreparedClosesAndStopsThePreparation) {
  TProjectFileContents scene = QuadrantScene(40, 30);
  (*scene.Sounds)[0] = SoundSlot("wind.wav", Loop);
  WriteScene(scene, 1);
  Preparer.Hold = true;
  const struct {
    const char* Name;
    void (*Input)(TSaverSession&);
  } inputs[] = {
      {"key", [](TSaverSession& s) { s.KeyPressed(); }},
      {"button", [](TSaverSession& s) { s.ButtonPressed(); }},
      {"mouse moved away", [](TSaverSession& s) {
         for (int32_t x = 0; x < 7 * 10; x += 10) s.MouseMoved(x, 0);
       }},
      {"close box", [](TSaverSession& s) { s.RequestClose(); }},
  };
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.Name);
    const int stopsBefore = Preparer.Stops;
    Show();
    input.Input(*Session);
    EXPECT_TRUE(Session->Closed());
    EXPECT_EQ(Preparer.Stops, stopsBefore + 1);
    EXPECT_TRUE(Preparer.Finished()) << "nothing is left to prepare";
    EXPECT_TRUE(Session->SoundsPrepared()) << "nothing of the run is left on disk";
    EXPECT_TRUE(TempFiles.Files().empty());
    EXPECT_TRUE(Mixers.Mixer->Plays.empty());
  }
}

TEST_F(SaverSessionTest, WithNothingToPrepareTheSoundsAreReadyAtOnce) {
  TProjectFileContents scene = QuadrantScene(40, 30);
  (*scene.Sounds)[0] = SoundSlot("wind.wav", Loop);
  WriteScene(scene, 1);
  Settings.Values["Config/Sound"] = "0";
  // If the session did start a preparation, Hold would keep it unfinished and SoundsPrepared would
  // be false below.
  Preparer.Hold = true;
  TSaverSession& session = Show();
  EXPECT_EQ(Preparer.Starts, 0);
  EXPECT_TRUE(session.SoundsPrepared());
  EXPECT_TRUE(TempFiles.Files().empty()) << "a sound that is never played is never extracted";
  EXPECT_FALSE(Mixers.Mixer->Activated) << "no sound output is opened";
}

TEST_F(SaverSessionTest, ASceneWithoutSoundsOpensNoSoundOutput) {
  WriteScene(QuadrantScene(40, 30), 0);
  Show();
  ASSERT_NE(Mixers.Mixer, nullptr);
  // The mixer is still created with its channels. Only activating it, which opens the output,
  // depends on there being a sound to play.
  EXPECT_EQ(Mixers.Mixer->Channels, 255u);
  EXPECT_FALSE(Mixers.Mixer->Activated);
}

TEST_F(SaverSessionTest, ABareProjectFileIsShownFromWhereItLies) {
  const std::string project = ProgramDir.File("lake.qxp");
  const TBytes bytes = SerializeProject(QuadrantScene(40, 30));
  WriteFileBytes(project, bytes);
  Session = std::make_unique<TSaverSession>(
      TSaverSeams{Window, Clock, TempFiles, Messages, Settings, Mixers, Platform, Preparer}, BareProjectSource(project),
      false);

  ASSERT_TRUE(Session->Show());

  EXPECT_EQ(Session->Project()->Title(), "Pond");
  EXPECT_EQ(Session->TargetNames(), TNames{Temp("~QXTemp.QXP")});
  EXPECT_TRUE(TempFiles.Files().empty()) << "nothing is extracted for a bare project file";
  EXPECT_EQ(ReadFileBytes(project), bytes) << "the user's file is left as it is";
  EXPECT_TRUE(Session->SoundsPrepared());
  Session->KeyPressed();
  EXPECT_EQ(ReadFileBytes(project), bytes);
}

// `--scene lake.qxp` with the WAVs beside it: each used slot plays the file
// of its name's last component in the project's folder, copied to its
// temporary name as a package's entry would be; nothing outside the folder
// is read, and the user's files stay.
TEST_F(SaverSessionTest, ABareProjectFilePlaysTheWavsBesideIt) {
  const std::string folder = ProgramDir.File("scene");
  std::filesystem::create_directory(folder);
  TProjectFileContents scene = QuadrantScene(40, 30);
  (*scene.Sounds)[0] = SoundSlot("C:\\My Sounds\\rain.wav", Loop);
  (*scene.Sounds)[1] = SoundSlot("../outside.wav", Loop);
  const std::string project = folder + "/lake.qxp";
  WriteFileBytes(project, SerializeProject(scene));
  const TBytes rain = test::WaveFileBytes(64, 321);
  WriteFileBytes(folder + "/rain.wav", rain);
  WriteFileBytes(ProgramDir.File("outside.wav"), test::WaveFileBytes(64, 999));
  std::vector<TBytes> opened;
  Mixers.IsWave = [&](const TBytes& bytes) {
    opened.push_back(bytes);
    return true;
  };
  Session = std::make_unique<TSaverSession>(
      TSaverSeams{Window, Clock, TempFiles, Messages, Settings, Mixers, Platform, Preparer}, BareProjectSource(project),
      false);

  ASSERT_TRUE(Session->Show());

  EXPECT_EQ(Mixers.Mixer->Opened, TNames{Temp("~QXSnd2.wav")}) << "only the WAV beside the project opens";
  EXPECT_EQ(opened, std::vector<TBytes>{rain});
  ASSERT_EQ(Mixers.Mixer->Plays.size(), 1u);
  EXPECT_EQ(Mixers.Mixer->Plays[0].LoopCount, kLoopForever);
  EXPECT_TRUE(TempFiles.Files().empty()) << "the copy goes once the mixer holds the sound";
  Session->KeyPressed();
  EXPECT_EQ(ReadFileBytes(folder + "/rain.wav"), rain);
  EXPECT_TRUE(std::filesystem::exists(ProgramDir.File("outside.wav")));
}

TEST_F(SaverSessionTest, AProgramWithoutASceneEndsAtOnceSilently) {
  WriteFileBytes(Program(), test::ProgramCode());
  Start();
  EXPECT_FALSE(Session->Show());
  EXPECT_TRUE(Session->Closed());
  EXPECT_EQ(Window.Calls, TNames{"Close"});
  EXPECT_TRUE(Messages.Messages.empty());
  EXPECT_TRUE(Frame());
  EXPECT_EQ(Window.Draws, 0);
}

TEST_F(SaverSessionTest, ASceneThatFailsToLoadEndsAtOnceAfterItsMessage) {
  TBytes project = SerializeProject(QuadrantScene(40, 30));
  project[0] = 'X';
  test::WriteProgram(Program(), {project, test::EntryPadding(), test::WaveFileBytes(64, 1)});
  Start();
  EXPECT_FALSE(Session->Show());
  ASSERT_EQ(Messages.Messages.size(), 1u);
  EXPECT_EQ(Messages.Messages[0].Text, "File: " + Temp("~QXTemp.QXP") + "\r\nIncorrect Project File!");
  EXPECT_EQ(Window.Calls, TNames{"Close"});
  EXPECT_TRUE(Session->Closed());
  EXPECT_TRUE(TempFiles.Files().empty()) << "the extracted sound is removed as well";
}

TEST_F(SaverSessionTest, SettingsComeFromTheStoreAndTheOverrides) {
  TProjectFileContents scene = QuadrantScene(40, 30);
  (*scene.Sounds)[0] = SoundSlot("wind.wav", Loop);
  WriteScene(scene, 1);
  SetSetting("Stretch", "0");
  SetSetting("Sound", "0");
  SetSetting("Speed", "200");

  TSaverSession& session = Show(Overrides({}, true));

  // Three values are read as text from the store. Proportional comes from the override, and the
  // empty override for Stretch leaves the stored 0 in force.
  EXPECT_EQ(session.Settings(), (TSettings{.Speed = 200, .Stretch = false, .Proportional = true, .Sound = false}));
  EXPECT_EQ(session.Project()->Speed(), 200);
  EXPECT_EQ(session.Generator()->Width(), 40) << "not fitted";
  EXPECT_TRUE(Mixers.Mixer->Opened.empty()) << "sound off";
  EXPECT_TRUE(TempFiles.Files().empty());
}

TEST_F(SaverSessionTest, WithoutAMixerTheSaverRunsSilently) {
  TProjectFileContents scene = QuadrantScene(40, 30);
  (*scene.Sounds)[0] = SoundSlot("wind.wav", Loop);
  WriteScene(scene, 1);
  Mixers.FailCreate = true;
  TSaverSession& session = Show();
  EXPECT_EQ(session.Mixer(), nullptr);
  EXPECT_FALSE(session.Sounds().Channel(0).Active);
  // Frames do not depend on the mixer: the session draws and asks for the next idle call as usual.
  EXPECT_FALSE(Frame());
  EXPECT_EQ(Window.Draws, 1);
  EXPECT_TRUE(TempFiles.Files().empty());
}

// ---- Frames ---------------------------------------------------------------

struct TPacingCase {
  std::string Name;
  // The clock's value when the session is shown. The cases near 0 and near the 32-bit limit test
  // the tick arithmetic.
  uint32_t Start;
  std::vector<uint32_t> Work;  // milliseconds each frame takes before it is drawn
  // The sleeps expected in order. There are fewer than frames, since the first frame and frames
  // that take 32 ms or longer add none.
  std::vector<uint32_t> Sleeps;
};

class SaverPacing : public SaverSessionTest, public ::testing::WithParamInterface<TPacingCase> {};

TEST_P(SaverPacing, SleepsWhatIsLeftOf32Milliseconds) {
  const TPacingCase& c = GetParam();
  WriteScene(QuadrantScene(40, 30), 0);
  Clock.Now = c.Start;
  Show();
  size_t frame = 0;
  // The time is spent inside DrawFrame, before the session works out its sleep. For work of 10, 10
  // and 5 ms, the first frame only sets the tick, the second sleeps 32 - 10 = 22 and the third 32
  // - 5 = 27.
  Window.OnDraw = [&] { Clock.Now += c.Work[frame++]; };
  for (size_t k = 0; k < c.Work.size(); ++k) EXPECT_FALSE(Frame()) << "frame " << k;
  EXPECT_EQ(Clock.Sleeps, c.Sleeps);
  // The tick is taken after the sleep, so the time slept does not count towards the next frame's
  // work.
  EXPECT_EQ(Session->LastFrameTick(), Clock.Now);
}

// In TickCounterWraps the first frame ends at 0xFFFFFFFA and the second is drawn at 4. The
// unsigned difference is still 10, so the sleep is 22. The last two cases show that the first
// frame is known as such without comparing ticks: measured from a last tick of 0, a clock at 6
// would look like a frame of 6 ms and cause a sleep.
INSTANTIATE_TEST_SUITE_P(
    SaverSession, SaverPacing,
    ::testing::Values(TPacingCase{"FirstFrameNeverSleeps", 100000, {10}, {}},
                      TPacingCase{"FastFrames", 100000, {10, 10, 5}, {22, 27}},
                      TPacingCase{"SlowFrameIsFollowedAtOnce", 100000, {10, 40, 10}, {22}},
                      TPacingCase{"ExactlyOnTime", 100000, {10, 32, 31}, {1}},
                      TPacingCase{"TickCounterWraps", 0xFFFFFFF0u, {10, 10, 10}, {22, 22}},
                      TPacingCase{"FirstFrameRightAfterStart", 5, {1, 1}, {31}},
                      TPacingCase{"FirstFrameJustBeforeTheWrap", 0xFFFFFFF0u, {1, 1}, {31}}),
    [](const ::testing::TestParamInfo<TPacingCase>& info) { return info.param.Name; });

TEST_F(SaverSessionTest, AFailingFrameIsDroppedAndKeepsTheDoneFlag) {
  WriteScene(QuadrantScene(40, 30), 0);
  Show();
  Window.OnDraw = [] { throw std::runtime_error("every frame fails"); };
  // Both values are tried, because either one alone could also come from code that simply sets the
  // flag.
  EXPECT_TRUE(Frame(true));
  EXPECT_FALSE(Frame(false));
  // A failed frame leaves before the pacing step, so it does not sleep.
  EXPECT_TRUE(Clock.Sleeps.empty());
  EXPECT_TRUE(Session->RequestClose());
}

// Records that cannot be rendered leave their water still: the frames go on.
TEST_F(SaverSessionTest, ASceneOfStillRegionsStillShowsItsFrames) {
  TProjectFileContents scene = QuadrantScene(40, 30);
  // A period of 0 gives a wave that cannot be rendered. Every region gets one, so no water is left
  // to move.
  for (TWaveParam& wave : scene.WaveParams) wave.Period = 0;
  WriteScene(scene, 0);
  Show();
  EXPECT_FALSE(Frame(true));
  EXPECT_FALSE(Frame(true));
  EXPECT_EQ(Window.Draws, 2);
  // With all water still, the frame is the project's picture, already fitted to the screen by
  // then.
  EXPECT_EQ(Window.LastFrame, Session->Project()->Picture());
}

TEST_F(SaverSessionTest, AFailingDrawIsDroppedAndTheNextFrameRuns) {
  WriteScene(QuadrantScene(40, 30), 0);
  Show();
  Window.OnDraw = [] { throw std::runtime_error("the device context is gone"); };
  EXPECT_TRUE(Frame(true));
  EXPECT_FALSE(Frame(false));
  // An empty function is skipped by the fake, so drawing works again from here.
  Window.OnDraw = nullptr;
  EXPECT_FALSE(Frame(true));
  // The fake counts a draw before it calls the hook, so the two failed ones are included.
  EXPECT_EQ(Window.Draws, 3);
}

TEST_F(SaverSessionTest, AnUnexpectedErrorWhileShowingIsShownAndEndsTheSaver) {
  TProjectFileContents scene = QuadrantScene(40, 30);
  (*scene.Sounds)[0] = SoundSlot("wind.wav", Loop);
  WriteScene(scene, 1);
  Window.OnPlace = [] { throw std::runtime_error("the window cannot be moved"); };
  Start();
  EXPECT_FALSE(Session->Show());
  ASSERT_EQ(Messages.Messages.size(), 1u);
  EXPECT_EQ(Messages.Messages[0].Text, "the window cannot be moved");
  EXPECT_TRUE(Session->Closed());
  EXPECT_EQ(Window.Calls.back(), "Close");
  EXPECT_TRUE(TempFiles.Files().empty());
}

TEST_F(SaverSessionTest, AKeyHandledWhileTheSoundsStartEndsTheShowing) {
  TProjectFileContents scene = QuadrantScene(40, 30);
  (*scene.Sounds)[0] = SoundSlot("wind.wav", Loop);
  WriteScene(scene, 1);
  Window.OnProcessMessages = [&] { Session->KeyPressed(); };
  Start();
  EXPECT_FALSE(Session->Show());
  EXPECT_TRUE(Session->Closed());
  EXPECT_FALSE(Window.Logged("Caption Pond"));
  EXPECT_EQ(Window.Closes, 1);
  EXPECT_EQ(Session->Project(), nullptr);
  EXPECT_TRUE(TempFiles.Files().empty());
}

TEST_F(SaverSessionTest, AfterClosingTheIdleHandlerWaitsAndDrawsNothing) {
  WriteScene(QuadrantScene(40, 30), 0);
  Show();
  ASSERT_TRUE(Session->RequestClose());
  // False goes in and true comes out: the flag is set here, not merely left alone as after a
  // failed draw.
  EXPECT_TRUE(Frame(false));
  EXPECT_EQ(Window.Draws, 0);
}

TEST_F(SaverSessionTest, WhileTheDisplayIsOffNothingIsRenderedOrDrawn) {
  WriteScene(QuadrantScene(40, 30), 0);
  Show();
  Session->SetDisplayOff(true);
  // The phase moves on with each rendered frame, so an unchanged value proves that rendering was
  // skipped too, not just drawing.
  const int64_t phase = Session->Generator()->Phase(0);
  EXPECT_TRUE(Frame(false));
  EXPECT_EQ(Window.Draws, 0);
  EXPECT_EQ(Session->Generator()->Phase(0), phase);
  Session->SetDisplayOff(false);
  // The session picks up again with the next idle call, without being shown anew.
  EXPECT_FALSE(Frame());
  EXPECT_EQ(Window.Draws, 1);
  EXPECT_NE(Session->Generator()->Phase(0), phase);
}

// ---- Where the frame goes ---------------------------------------------------

struct TPlacementCase {
  std::string Name;
  int32_t PictureWidth;
  int32_t PictureHeight;
  bool Stretch;
  bool Proportional;
  TRect Expected;  // on a 320 x 240 screen
};

class SaverPlacement : public SaverSessionTest, public ::testing::WithParamInterface<TPlacementCase> {};

TEST_P(SaverPlacement, DrawsTheFrameWhereTheSettingsSay) {
  const TPlacementCase& c = GetParam();
  WriteScene(QuadrantScene(c.PictureWidth, c.PictureHeight), 0);
  Show(Overrides(c.Stretch, c.Proportional));
  EXPECT_FALSE(Frame());
  // The placement is in screen coordinates and may start left of or above the screen when the
  // picture is larger than it.
  EXPECT_EQ(Session->FramePlacement(), c.Expected);
  EXPECT_EQ(Window.LastX, c.Expected.Left);
  EXPECT_EQ(Window.LastY, c.Expected.Top);
  EXPECT_EQ(Window.LastFrame.Width(), c.Expected.Width);
  EXPECT_EQ(Window.LastFrame.Height(), c.Expected.Height);
  // The window covers the whole screen in every case; only the frame inside it moves.
  EXPECT_EQ(Window.Outer, (TRect{0, 0, 320, 240}));
}

// Proportional scaling takes the smaller ratio. For 160 x 80 these are 2 and 3, so the frame is
// 320 x 160 with bars of (240 - 160) / 2 = 40. For 100 x 300 they are 3.2 and 0.8, giving 80 x 240
// at 120. Unstretched frames are centred the same way: (320 - 400) / 2 = -40 for the large one,
// and 159 / 2 is cut to 79 for the odd one.
INSTANTIATE_TEST_SUITE_P(
    SaverSession, SaverPlacement,
    ::testing::Values(TPlacementCase{"StretchFillsTheScreen", 160, 80, true, false, {0, 0, 320, 240}},
                      TPlacementCase{"ProportionalIsCentredBetweenBars", 160, 80, true, true, {0, 40, 320, 160}},
                      TPlacementCase{"ProportionalTallPicture", 100, 300, true, true, {120, 0, 80, 240}},
                      TPlacementCase{"UnstretchedIsCentred", 160, 80, false, false, {80, 80, 160, 80}},
                      TPlacementCase{"UnstretchedIgnoresProportional", 160, 80, false, true, {80, 80, 160, 80}},
                      TPlacementCase{"LargerThanTheScreenShowsItsCentre", 400, 300, false, false, {-40, -30, 400, 300}},
                      TPlacementCase{"OddDifferencesTruncate", 161, 81, false, false, {79, 79, 161, 81}}),
    [](const ::testing::TestParamInfo<TPlacementCase>& info) { return info.param.Name; });

TEST_F(SaverSessionTest, WindowedTakesThePictureSizeCentredAndStretchesToTheWindow) {
  Windowed = true;
  WriteScene(QuadrantScene(160, 80), 0);
  TSaverSession& session = Show();
  // Centred on the screen: (320 - 160) / 2 and (240 - 80) / 2 are both 80.
  EXPECT_EQ(Window.Calls, (TNames{"Place 80 80 160 80", "Caption Pond"})) << "no full screen, cursor kept";
  EXPECT_FALSE(Frame());
  EXPECT_EQ(Window.LastX, 0);
  EXPECT_EQ(Window.LastY, 0);
  EXPECT_EQ(Window.LastFrame, session.Generator()->Output());

  // Set directly, so no Place call is logged; the session learns the new size from OuterSize at
  // the next frame.
  Window.Outer = {0, 0, 320, 40};  // the user resized the window
  EXPECT_FALSE(Frame());
  EXPECT_EQ(session.FramePlacement(), (TRect{0, 0, 320, 40}));
  ASSERT_EQ(Window.LastFrame.Width(), 320);
  ASSERT_EQ(Window.LastFrame.Height(), 40);
  // Each window pixel takes one picture pixel, with the position rounded down: column 319 * 160 /
  // 320 = 159 and row 39 * 80 / 40 = 78. The picture's last row, 79, is therefore not shown at
  // this height.
  EXPECT_EQ(Window.LastFrame.Pixel(319, 0), session.Generator()->Output().Pixel(159, 0));
  EXPECT_EQ(Window.LastFrame.Pixel(0, 39), session.Generator()->Output().Pixel(0, 78));
}

// A picture larger than the screen gets a window that fits the screen.
TEST_F(SaverSessionTest, WindowedFitsALargePictureToTheScreen) {
  Windowed = true;
  WriteScene(QuadrantScene(640, 240), 0);
  Show();
  EXPECT_EQ(Window.Calls, (TNames{"Place 32 72 256 96", "Caption Pond"}));
}

// Shown on every monitor, each other monitor gets the same frame fitted to
// its size, in the same step as the primary one; off, none gets anything.
TEST_F(SaverSessionTest, EveryMonitorDrawsTheSameFrameFittedToEachOtherMonitor) {
  Window.OtherMonitors = {{160, 120}, {320, 240}};
  WriteScene(QuadrantScene(160, 80), 0);
  TSettingsOverrides overrides = Overrides(true, true);
  overrides.EveryMonitor = true;
  Show(overrides);
  EXPECT_FALSE(Frame());
  ASSERT_EQ(Window.OtherMonitorDraws.size(), 2u);
  const auto& small = Window.OtherMonitorDraws[0];
  const auto& same = Window.OtherMonitorDraws[1];
  EXPECT_EQ(small.Monitor, 0u);
  EXPECT_EQ((TRect{small.X, small.Y, small.Frame.Width(), small.Frame.Height()}), (TRect{0, 20, 160, 80}));
  EXPECT_EQ(same.Monitor, 1u);
  EXPECT_EQ((TRect{same.X, same.Y, same.Frame.Width(), same.Frame.Height()}), (TRect{0, 40, 320, 160}));
  EXPECT_EQ(same.Frame, Window.LastFrame) << "a monitor of the primary's size shows the very frame";
  EXPECT_EQ(small.Frame.Pixel(0, 0), Window.LastFrame.Pixel(0, 0));
  EXPECT_EQ(small.Frame.Pixel(159, 79), Window.LastFrame.Pixel(318, 158));

  Window.OtherMonitorDraws.clear();
  EXPECT_FALSE(Frame());
  EXPECT_EQ(Window.OtherMonitorDraws.size(), 2u) << "every frame, in step";
}

TEST_F(SaverSessionTest, OffTheOtherMonitorsGetNoFrame) {
  Window.OtherMonitors = {{160, 120}};
  WriteScene(QuadrantScene(160, 80), 0);
  Show();
  EXPECT_FALSE(Frame());
  EXPECT_TRUE(Window.OtherMonitorDraws.empty());
}

// ---- Presenting only what moves ----------------------------------------------

struct TLendingCase {
  std::string Name;
  bool Stretch;
  int32_t PictureWidth;
  int32_t PictureHeight;
  bool Lent;  // the frame fits the 320 x 240 client area
};

class SaverLending : public SaverSessionTest, public ::testing::WithParamInterface<TLendingCase> {
 protected:
  // The frames a session draws over a window that lends its pixels or not.
  std::vector<TBitmap> DrawnFrames(bool lends, int count) {
    Window = test::TRecordingSaverWindow();
    Window.LendsMemory = lends;
    WriteScene(QuadrantScene(GetParam().PictureWidth, GetParam().PictureHeight), 0);
    Show(Overrides(GetParam().Stretch, false));
    std::vector<TBitmap> frames;
    for (int frame = 0; frame < count; ++frame) {
      EXPECT_FALSE(Frame());
      frames.push_back(Window.LastFrame);
      Changes.push_back({Window.LastChangeWhole, Window.LastChangedRects, Window.LastInPlace});
    }
    Session.reset();
    return frames;
  }

  struct TDrawn {
    bool Whole;
    std::vector<TFrameRect> Rects;
    bool InPlace;
  };
  // What each frame reported as changed, in the order drawn.
  std::vector<TDrawn> Changes;
};

// Rendered into the window's pixels or not, the frames are the same; the
// first goes to the screen whole, the later ones only with water rows that
// moved (in the lower half of the picture), and a frame's pixels outside
// the rectangles named are those of the frame before.
TEST_P(SaverLending, FramesAreTheSameAndOnlyTheWaterRowsChange) {
  const std::vector<TBitmap> copied = DrawnFrames(false, 4);
  Changes.clear();
  const std::vector<TBitmap> lent = DrawnFrames(true, 4);
  ASSERT_EQ(lent.size(), copied.size());
  const int32_t height = GetParam().Stretch ? 240 : GetParam().PictureHeight;
  for (size_t frame = 0; frame < lent.size(); ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(lent[frame], copied[frame]);
    EXPECT_EQ(Changes[frame].InPlace, GetParam().Lent);
    EXPECT_EQ(Changes[frame].Whole, frame == 0);
    if (frame == 0) continue;
    ASSERT_FALSE(Changes[frame].Rects.empty());
    for (const TFrameRect& rect : Changes[frame].Rects) {
      EXPECT_GE(rect.Top, height / 2);
      EXPECT_LE(rect.Bottom, height);
    }
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < lent[frame].Width(); ++x) {
        const bool named = std::any_of(Changes[frame].Rects.begin(), Changes[frame].Rects.end(),
                                       [&](const TFrameRect& rect) { return rect.Contains(x, y); });
        if (!named) {
          ASSERT_EQ(lent[frame].Pixel(x, y), lent[frame - 1].Pixel(x, y)) << x << ", " << y;
        }
      }
    }
  }
}

// The 400 x 300 picture would start at -40, -30. The window cannot lend memory outside its surface
// and returns an empty bitmap, so the frame is rendered elsewhere and is not in place.
INSTANTIATE_TEST_SUITE_P(SaverSession, SaverLending,
                         ::testing::Values(TLendingCase{"StretchedToTheScreen", true, 160, 80, true},
                                           TLendingCase{"CentredOnTheScreen", false, 160, 80, true},
                                           TLendingCase{"LargerThanTheScreen", false, 400, 300, false}),
                         [](const ::testing::TestParamInfo<TLendingCase>& info) { return info.param.Name; });

// How dear the window says an update is decides how the changed rectangles
// merge: snow over a window whose updates are cheap goes as several
// rectangles, over one whose updates are dear as one round them all.
TEST_F(SaverSessionTest, TheWindowsUpdateCostMergesTheChangedRects) {
  const TProjectFileContents snowy =
      test::TSceneBuilder(320, 240).Title("Pond").Quadrants().Weather(TWeatherParam{1, 20, 10, 0, 0, 0}).Build();
  for (const int64_t cost : {TChangedRects::kPixelsPerUpdate, int64_t{1} << 30}) {
    SCOPED_TRACE(cost);
    Window = test::TRecordingSaverWindow();
    Window.UpdateCost = cost;
    WriteScene(snowy, 0);
    Show(Overrides(false, false));
    size_t most = 0;
    for (int frame = 0; frame < 6; ++frame) {
      EXPECT_FALSE(Frame());
      if (!Window.LastChangeWhole) most = std::max(most, Window.LastChangedRects.size());
    }
    Session.reset();
    if (cost == TChangedRects::kPixelsPerUpdate) {
      EXPECT_GT(most, 1u);
    } else {
      EXPECT_EQ(most, 1u);
    }
  }
}

// A window that has taken the frame when DrawFrame returns gets the
// weather taken off at once: its memory then holds the water frame, and
// the screen, made of the rectangles sent, shows frame by frame what it
// shows when the weather comes off only with the next frame.
TEST_F(SaverSessionTest, TheWeatherComesOffAtOnceForAWindowThatTookTheFrame) {
  const TProjectFileContents snowy =
      test::TSceneBuilder(320, 240).Title("Pond").Quadrants().Weather(TWeatherParam{1, 40, 10, 0, 0, 0}).Build();
  std::vector<std::vector<TBitmap>> screens;
  for (const bool takes : {false, true}) {
    SCOPED_TRACE(takes);
    Window = test::TRecordingSaverWindow();
    Window.LendsMemory = true;
    Window.TakesFrameWhenDrawn = takes;
    WriteScene(snowy, 0);
    TSaverSession& session = Show(Overrides(false, false));
    TBitmap screen(320, 240, 0);
    std::vector<TBitmap>& shown = screens.emplace_back();
    size_t framesWithSnowOff = 0;
    for (int frame = 0; frame < 8; ++frame) {
      EXPECT_FALSE(Frame());
      const std::vector<TFrameRect> rects = Window.LastChangeWhole
                                                ? std::vector<TFrameRect>{{0, 0, 320, 240}}
                                                : Window.LastChangedRects;
      for (const TFrameRect& rect : rects) {
        for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
          for (int32_t x = rect.Left; x < rect.Right; ++x) screen.Row(y)[x] = Window.LastFrame.Pixel(x, y);
        }
      }
      shown.push_back(screen);
      if (Window.Surface != Window.LastFrame) ++framesWithSnowOff;
      if (takes) {
        EXPECT_EQ(Window.Surface, session.Generator()->Output());
      }
    }
    Session.reset();
    if (takes) {
      EXPECT_GT(framesWithSnowOff, 0u);
    } else {
      EXPECT_EQ(framesWithSnowOff, 0u);
    }
  }
  ASSERT_EQ(screens[0].size(), screens[1].size());
  for (size_t frame = 0; frame < screens[0].size(); ++frame) EXPECT_EQ(screens[0][frame], screens[1][frame]) << frame;
}

// Memory the window renews (its surface was replaced) starts again from the
// picture and goes to the screen whole; the old memory is not written.
TEST_F(SaverSessionTest, RenewedWindowMemoryStartsOverAndIsShownWhole) {
  Window.LendsMemory = true;
  WriteScene(QuadrantScene(160, 80), 0);
  Show(Overrides(true, false));
  EXPECT_FALSE(Frame());
  EXPECT_FALSE(Frame());
  // Makes sure the session has reached partial updates; without this, the whole frame expected
  // below would prove nothing about the renewal.
  EXPECT_FALSE(Window.LastChangeWhole);
  const TBitmap old = Window.Surface;
  // The new surface is all zero. Updating only the water rows would leave the land rows at zero,
  // so the picture has to be put back first.
  Window.Surface = TBitmap(320, 240, 0);
  // The fake reports the renewal in one FrameMemory call and then clears the flag.
  Window.SurfaceRenewed = true;
  EXPECT_FALSE(Frame());
  EXPECT_TRUE(Window.LastChangeWhole);
  EXPECT_TRUE(Window.LastInPlace);
  EXPECT_EQ(Window.LastFrame, Window.Surface);
  // Land rows hold the fitted picture again.
  for (int32_t x = 0; x < 320; x += 37) EXPECT_EQ(Window.Surface.Pixel(x, 3), old.Pixel(x, 3)) << x;
}

// A windowed saver stretched to a resized window is rendered in the
// generator's own memory and each stretched frame goes to the screen whole.
TEST_F(SaverSessionTest, AStretchedWindowedFrameIsCopiedAndShownWhole) {
  Windowed = true;
  Window.LendsMemory = true;
  WriteScene(QuadrantScene(160, 80), 0);
  TSaverSession& session = Show();
  // The fake lends a surface of the screen's size. Shrinking it to 160 x 80 after showing makes it
  // match the client area of the placed window.
  Window.Screen = {160, 80};
  EXPECT_FALSE(Frame());
  EXPECT_TRUE(Window.LastInPlace);
  // The window no longer has the picture's size, so the frame must be stretched on its way and
  // cannot be rendered in place.
  Window.Outer = {0, 0, 320, 40};
  // Two rounds, because the second would be the first to name single rows if stretched frames were
  // updated in part.
  for (int frame = 0; frame < 2; ++frame) {
    EXPECT_FALSE(Frame());
    EXPECT_FALSE(Window.LastInPlace);
    EXPECT_TRUE(Window.LastChangeWhole);
  }
  // Rendering has to leave the window's memory again, not just stop reporting frames as in place.
  EXPECT_TRUE(session.Generator()->RendersIntoOwnMemory());
}

// ---- Input and closing --------------------------------------------------------

struct TMouseCase {
  std::string Name;
  std::vector<std::pair<int32_t, int32_t>> Events;  // after the five skipped ones
  int ClosingEvent;                                 // index, or -1 for none
};

class SaverMouseRule : public SaverSessionTest, public ::testing::WithParamInterface<TMouseCase> {};

TEST_P(SaverMouseRule, ClosesOnAMoveOfMoreThanTwoPixelsBetweenEvents) {
  const TMouseCase& c = GetParam();
  WriteScene(QuadrantScene(40, 30), 0);
  Show();
  for (int k = 0; k < 5; ++k) Session->MouseMoved(k * 100, 300 - k * 50);  // skipped, however far
  ASSERT_FALSE(Session->Closed());
  int closedAt = -1;
  for (size_t k = 0; k < c.Events.size() && closedAt < 0; ++k) {
    Session->MouseMoved(c.Events[k].first, c.Events[k].second);
    if (Session->Closed()) closedAt = static_cast<int>(k);
  }
  EXPECT_EQ(closedAt, c.ClosingEvent);
}

// Each counted event is compared with the one before it, separately across and down. From 10, 10
// to 12, 12 is two pixels each way and stays open, while a drift of ten pixels in steps of two
// does not close either. The extreme case differs by 4294967294, which does not fit 32 signed
// bits, so the difference has to be taken in a wider type.
INSTANTIATE_TEST_SUITE_P(
    SaverSession, SaverMouseRule,
    ::testing::Values(TMouseCase{"FirstCountedEventOnlyTakesThePosition", {{500, 500}, {501, 499}}, -1},
                      TMouseCase{"TwoPixelsDoNotClose", {{10, 10}, {12, 12}, {10, 10}, {8, 12}}, -1},
                      TMouseCase{"ThreePixelsAcrossClose", {{10, 10}, {13, 10}}, 1},
                      TMouseCase{"ThreePixelsDownClose", {{10, 10}, {10, 13}}, 1},
                      TMouseCase{"ThreePixelsBackClose", {{10, 10}, {10, 12}, {7, 12}}, 2},
                      TMouseCase{"DriftNeverCloses", {{0, 0}, {2, 2}, {4, 4}, {6, 6}, {8, 8}, {10, 10}}, -1},
                      TMouseCase{"ExtremeCoordinates", {{-2147483647, 0}, {2147483647, 0}}, 1}),
    [](const ::testing::TestParamInfo<TMouseCase>& info) { return info.param.Name; });

TEST_F(SaverSessionTest, AnyKeyOrButtonCloses) {
  WriteScene(QuadrantScene(40, 30), 0);
  for (bool key : {true, false}) {
    SCOPED_TRACE(key ? "key" : "button");
    Window.Calls.clear();
    Show();
    key ? Session->KeyPressed() : Session->ButtonPressed();
    EXPECT_TRUE(Session->Closed());
    EXPECT_EQ(Window.Calls.back(), "Close");
    EXPECT_EQ(Window.Closes, key ? 1 : 2);
    EXPECT_EQ(Session->Project(), nullptr);
    EXPECT_EQ(Session->Generator(), nullptr);
    EXPECT_EQ(Session->Frame(), nullptr);
    Session->KeyPressed();  // a late event closes nothing twice
    EXPECT_EQ(Window.Closes, key ? 1 : 2);
  }
}

TEST_F(SaverSessionTest, ClosingRestoresTheSystemStateAndLeavesNoFile) {
  TProjectFileContents scene = QuadrantScene(40, 30);
  (*scene.Sounds)[0] = SoundSlot("wind.wav", Loop);
  WriteScene(scene, 1);
  Platform.Windows9x = true;
  Platform.Flag = TPasswordFlag::Off;
  Show();
  Window.Calls.clear();
  Session->KeyPressed();
  EXPECT_EQ(Window.Calls, (TNames{"ShowCursor", "HideCursor", "SaverRunning off", "ShowCursor", "Close"}))
      << "the close check shows the cursor around its read; closing shows it for good";
  EXPECT_TRUE(TempFiles.Files().empty());
  for (const std::string name : {"~QXTemp.QXP", "~QXSnd2.wav"}) {
    EXPECT_NE(std::find(TempFiles.Deleted.begin(), TempFiles.Deleted.end(), Temp(name)), TempFiles.Deleted.end())
        << name << " is deleted again on closing";
  }
}

TEST_F(SaverSessionTest, ClosingNeverDeletesAFileNamedByTheSceneItself) {
  const std::string victim = ProgramDir.File("letter.txt");
  WriteFileBytes(victim, TBytes{'k', 'e', 'e', 'p'});
  TProjectFileContents scene = QuadrantScene(40, 30);
  (*scene.Sounds)[0] = SoundSlot("wind.wav", Loop);
  (*scene.Sounds)[2] = SoundSlot(victim, Loop);  // behind the first unused slot
  WriteScene(scene, 3);
  Show();
  Session->KeyPressed();
  ASSERT_TRUE(Session->Closed());
  EXPECT_TRUE(std::filesystem::exists(victim));
  EXPECT_TRUE(TempFiles.Files().empty());
}

TEST_F(SaverSessionTest, APackageWithoutEntriesEndsAtOnceSilently) {
  test::WriteProgram(Program(), {});
  Start();
  EXPECT_FALSE(Session->Show());
  EXPECT_TRUE(Messages.Messages.empty());
  EXPECT_EQ(Window.Calls, TNames{"Close"});
}

TEST_F(SaverSessionTest, WindowedIgnoresInputButClosesThroughTheCloseBox) {
  Windowed = true;
  WriteScene(QuadrantScene(40, 30), 0);
  Show();
  for (int k = 0; k < 10; ++k) Session->MouseMoved(k * 50, k * 50);
  Session->KeyPressed();
  Session->ButtonPressed();
  EXPECT_FALSE(Session->Closed());
  EXPECT_EQ(Session->MouseSkipCount(), 5);
  Window.Calls.clear();
  EXPECT_TRUE(Session->RequestClose());
  EXPECT_EQ(Window.Calls, TNames{"Close"}) << "the cursor was never hidden";
}

TEST_F(SaverSessionTest, ARefusedPasswordKeepsTheSaverRunningAndSkipsFiveMoves) {
  WriteScene(QuadrantScene(40, 30), 0);
  Platform.Windows9x = true;
  Platform.Verified = false;
  Show();
  for (int k = 0; k < 5; ++k) Session->MouseMoved(0, 0);
  Session->MouseMoved(10, 10);
  Session->MouseMoved(20, 10);  // asks, refused
  EXPECT_FALSE(Session->Closed());
  EXPECT_EQ(Session->MouseSkipCount(), 5);
  EXPECT_EQ(Session->LastMouseX(), 20) << "kept after the close request";
  EXPECT_FALSE(Frame());
  EXPECT_EQ(Window.Draws, 1);

  for (int k = 0; k < 5; ++k) Session->MouseMoved(100 * k, 0);
  EXPECT_FALSE(Session->Closed());
  Platform.Verified = true;
  Session->MouseMoved(400, 4);  // 400 - 20 since the last counted event
  EXPECT_TRUE(Session->Closed());
}

TEST_F(SaverSessionTest, AKeyHandledWhileASoundIsQueuedEndsTheFrameAtOnce) {
  TProjectFileContents scene = QuadrantScene(40, 30);
  (*scene.Sounds)[0] = SoundSlot("birds.wav", FixedInterval, 1);
  WriteScene(scene, 1);
  Show();
  EXPECT_FALSE(Frame());
  Window.OnProcessMessages = [&] { Session->KeyPressed(); };
  Clock.Now += 1000;
  EXPECT_TRUE(Frame(true));
  EXPECT_TRUE(Session->Closed());
  EXPECT_EQ(Window.Draws, 1) << "the closed frame is not drawn";
  EXPECT_EQ(Session->Project(), nullptr);
}

TEST_F(SaverSessionTest, DestroyingAShownSessionCleansUp) {
  WriteScene(QuadrantScene(40, 30), 0);
  Show();
  // No close request comes first: the destructor alone has to give back the cursor.
  Session.reset();
  EXPECT_TRUE(Window.Logged("ShowCursor"));
  EXPECT_FALSE(Window.Logged("Close")) << "the window is going anyway";
}

}  // namespace
}  // namespace qx
