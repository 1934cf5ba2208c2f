// The configuration dialog's model: opening with the settings and the
// scene, the slider and the boxes, the live preview and its sound, OK,
// Cancel and closing, and every failure on the way.

#include "config/uConfigDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "common/SceneFixtures.h"
#include "common/SeamFakes.h"
#include "common/TestSupport.h"
#include "common/uClock.h"
#include "common/uTempFiles.h"
#include "config/ConfigTestSupport.h"
#include "config/uIniFile.h"
#include "render/uStretch.h"
#include "render/uWaveGenerator.h"
#include "sound/uWaveMixFactory.h"
#include "scene/uQXProject.h"
#include "scene/uRegionMask.h"
#include "uImageIO.h"
#include "scene/uPackageWriter.h"
#include "scene/uProjectWriter.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

constexpr TPixel kWater = RGBPixel(0, 0, 128);
constexpr int32_t kPhaseStep = 20;

// A 64 x 48 scene of one dark blue, its lower half water region 1.
TProjectFileContents SmallScene(TWeatherParam weather = {}) {
  TWaveParam wave;
  wave.Amplitude = 3;
  wave.WaveCount = 4;
  wave.PhaseStep = kPhaseStep;
  wave.Direction = 1;
  wave.Vertical = 1;
  wave.Period = 360;
  return test::TSceneBuilder(64, 48).Colour(kWater).PictureQuality(90).Thumbnail(TBitmap(8, 6, kWater)).Wave(wave).Weather(weather);
}

const TBytes kWaveBytes = {'R', 'I', 'F', 'F', 1, 2, 3};

// Mixers that open the scene's sound entry only, as the real mixer opens
// only a wave: the file must hold that entry when it is opened.
test::TRecordingMixerFactory WaveEntryMixers() {
  test::TRecordingMixerFactory mixers;
  mixers.IsWave = [](const TBytes& bytes) { return bytes == kWaveBytes; };
  return mixers;
}

// A store handed out by the factory that works on a store the test keeps.
class TStoreView : public ISettingsStore {
 public:
  explicit TStoreView(ISettingsStore& store) : Store_(store) {}
  std::optional<std::string> Read(const std::string& section, const std::string& key) override {
    return Store_.Read(section, key);
  }
  bool Write(const std::string& section, const std::string& key, const std::string& value) override {
    return Store_.Write(section, key, value);
  }
  std::string Path() const override { return Store_.Path(); }

 private:
  ISettingsStore& Store_;
};

class ConfigDialogTest : public ::testing::Test {
 protected:
  // The program file: some bytes of program, then the package.
  void WriteProgram(const TProjectFileContents& scene, bool withSound = true) {
    std::vector<TBytes> entries = {SerializeProject(scene), TBytes{}};
    if (withSound) entries.push_back(kWaveBytes);
    TBytes program = {'M', 'Z', 0, 1, 2, 3};
    const TBytes package = SerializePackage(entries);
    program.insert(program.end(), package.begin(), package.end());
    WriteFileBytes(ProgramPath, program);
  }
  void WriteSettingsFile(const std::string& text) { test::WriteText(IniPath, text); }

  TConfigDialogSeams Seams() {
    return {Box, Clock, TempFiles, [this](const std::string& path) { return StoreFactory(path); }, Application,
            Mixers, SceneLoad};
  }
  TConfigDialog& Open() {
    Dialog = std::make_unique<TConfigDialog>(Seams(), ProgramPath);
    Dialog->Show();
    return *Dialog;
  }
  TConfigDialog& OpenScene(const TProjectFileContents& scene = SmallScene()) {
    WriteProgram(scene);
    return Open();
  }

  bool PreviewIsOneColour() const {
    const TBitmap& preview = Dialog->Preview();
    for (int32_t y = 0; y < preview.Height(); ++y)
      for (int32_t x = 0; x < preview.Width(); ++x)
        if (preview.Pixel(x, y) != preview.Pixel(0, 0)) return false;
    return true;
  }
  int64_t Phase() const { return Dialog->Generator()->Phase(0); }

  test::TScopedSeed Seed{1234};
  test::TTempDir Dir;
  std::string ProgramPath = Dir.File("Lake.scr");
  std::string IniPath = Dir.File("Lake.ini");
  test::TRecordingMessageBox Box;
  test::TFakeClock Clock;
  test::TDirectoryTempFiles TempFiles;
  test::TRecordingApplication Application;
  test::TRecordingMixerFactory Mixers = WaveEntryMixers();
  std::function<std::unique_ptr<ISettingsStore>(const std::string&)> StoreFactory = MakeIniFileStore;
  // Failures put into the scene's extraction or its load.
  TSceneLoadSteps SceneLoad;
  std::unique_ptr<TConfigDialog> Dialog;
};

TEST_F(ConfigDialogTest, OpensWithTheSceneAndTheDefaultsWithoutASettingsFile) {
  TConfigDialog& dialog = OpenScene();
  EXPECT_EQ(dialog.Stretch(), (TCheckBoxState{true, true}));
  EXPECT_EQ(dialog.Proportional(), (TCheckBoxState{false, true}));
  EXPECT_EQ(dialog.Sound(), (TCheckBoxState{true, true}));
  EXPECT_EQ(dialog.AutoPreview(), (TCheckBoxState{false, true}));
  EXPECT_EQ(dialog.SliderPosition(), 10);
  EXPECT_FALSE(dialog.TimerOn());
  EXPECT_FALSE(dialog.CloseRequested());
  EXPECT_EQ(dialog.TitleText(), "Lake");
  EXPECT_EQ(dialog.DescriptionText(), "Still water\r\nat dusk");
  EXPECT_EQ(dialog.IniFileName(), IniPath);
  EXPECT_EQ(dialog.Project()->Speed(), 100);

  TBitmap expected(TConfigDialog::kPreviewWidth, TConfigDialog::kPreviewHeight);
  StretchDraw(dialog.Project()->Picture(), expected);
  EXPECT_EQ(dialog.Preview(), expected);
  EXPECT_NE(dialog.Preview().Pixel(0, 0), kWhite);

  EXPECT_TRUE(Box.Messages.empty());
  EXPECT_TRUE(Application.Errors.empty());
  EXPECT_EQ(Application.QuitRequests, 0);
  EXPECT_FALSE(fs::exists(IniPath));
}

TEST_F(ConfigDialogTest, TheSliderOpensAtTheSavedSpeedAndOkStoresWhatItShows) {
  struct TCase {
    const char* Settings;
    int Position;
    int32_t Stored;
  };
  const TCase cases[] = {
      {"[Config]\r\nSpeed=100\r\n", 10, 100}, {"[Config]\r\nSpeed=10\r\n", 0, 10},
      {"[Config]\r\nSpeed=150\r\n", 0, 10},   {"[Config]\r\nSpeed=500\r\n", 20, 500},
      {"[Config]\r\nSpeed=0x2D\r\n", 3, 45},  {"[Config]\r\nSpeed=abc\r\n", 10, 100},
  };
  WriteProgram(SmallScene());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Settings);
    WriteSettingsFile(c.Settings);
    TConfigDialog& dialog = Open();
    EXPECT_EQ(dialog.SliderPosition(), c.Position);
    EXPECT_EQ(dialog.Project()->Speed(), c.Stored);
    dialog.Accept();
    EXPECT_TRUE(dialog.CloseRequested());
    EXPECT_EQ(ReadSettings(*MakeIniFileStore(IniPath)).Speed, c.Stored);
    dialog.CleanUp();
  }
}

TEST_F(ConfigDialogTest, OkWritesTheFourSettingsAsTheControlsShow) {
  WriteSettingsFile("; mine\n[Other]\nkept=1\n");
  TConfigDialog& dialog = OpenScene();
  dialog.SetStretch(false);
  dialog.SetProportional(true);  // a disabled box's tick is stored too
  dialog.SetSound(false);
  dialog.SetSliderPosition(4);
  dialog.Accept();
  EXPECT_TRUE(dialog.CloseRequested());
  EXPECT_EQ(test::ReadText(IniPath), "; mine\n[Other]\nkept=1\n[Config]\nSpeed=50\nStretch=0\nProportional=1\nSound=0\nEveryMonitor=0\n");
  EXPECT_TRUE(Application.Errors.empty());
}

TEST_F(ConfigDialogTest, StretchEnablesProportionalWithoutChangingItsTick) {
  WriteSettingsFile("[Config]\r\nStretch=0\r\nProportional=1\r\n");
  TConfigDialog& dialog = OpenScene();
  EXPECT_EQ(dialog.Stretch(), (TCheckBoxState{false, true}));
  EXPECT_EQ(dialog.Proportional(), (TCheckBoxState{true, false}));
  dialog.TakeFocusRequest();

  dialog.SetStretch(false);  // no change: no handler
  EXPECT_FALSE(dialog.TakeFocusRequest());
  dialog.SetStretch(true);
  EXPECT_TRUE(dialog.TakeFocusRequest());
  EXPECT_EQ(dialog.Proportional(), (TCheckBoxState{true, true}));
  dialog.SetProportional(false);
  EXPECT_TRUE(dialog.TakeFocusRequest());
  EXPECT_EQ(dialog.Proportional(), (TCheckBoxState{false, true}));
  dialog.SetStretch(false);
  EXPECT_EQ(dialog.Proportional(), (TCheckBoxState{false, false}));

  dialog.Accept();
  EXPECT_EQ(ReadSettings(*MakeIniFileStore(IniPath)), (TSettings{100, false, false, true}));
}

TEST_F(ConfigDialogTest, AutoPreviewStartsAfreshAtTheProjectsSpeed) {
  TConfigDialog& dialog = OpenScene();
  dialog.SetAutoPreview(true);
  ASSERT_TRUE(dialog.TimerOn());
  EXPECT_EQ(Phase(), kPhaseStep);  // Initialize runs the first frame
  dialog.PreviewTick();
  dialog.PreviewTick();
  EXPECT_EQ(Phase(), 3 * kPhaseStep);

  dialog.SetAutoPreview(false);
  EXPECT_FALSE(dialog.TimerOn());
  const TBitmap lastFrame = dialog.Preview();
  dialog.PreviewTick();
  EXPECT_EQ(Phase(), 3 * kPhaseStep);
  EXPECT_EQ(dialog.Preview(), lastFrame);

  dialog.SetAutoPreview(true);
  EXPECT_EQ(Phase(), kPhaseStep);
}

TEST_F(ConfigDialogTest, MovingTheSliderStopsThePreviewAndTheNextStartTakesItsSpeed) {
  TConfigDialog& dialog = OpenScene();
  dialog.SetAutoPreview(true);
  dialog.SetSliderPosition(4);  // 50 percent
  EXPECT_FALSE(dialog.AutoPreview().Checked);
  EXPECT_FALSE(dialog.TimerOn());
  EXPECT_EQ(dialog.Project()->Speed(), 50);
  dialog.SetAutoPreview(true);
  EXPECT_TRUE(dialog.TimerOn());
  EXPECT_EQ(Phase(), kPhaseStep / 2);
  dialog.PreviewTick();
  EXPECT_EQ(Phase(), kPhaseStep);
}

TEST_F(ConfigDialogTest, ResetMovesTheSliderToTenAndStopsOnlyWhenItMoves) {
  TConfigDialog& dialog = OpenScene();
  dialog.SetAutoPreview(true);
  dialog.ResetSpeed();
  EXPECT_TRUE(dialog.AutoPreview().Checked);
  EXPECT_TRUE(dialog.TimerOn());
  EXPECT_EQ(dialog.SliderPosition(), 10);

  dialog.SetSliderPosition(18);
  EXPECT_EQ(dialog.Project()->Speed(), 360);
  dialog.SetAutoPreview(true);
  dialog.ResetSpeed();
  EXPECT_EQ(dialog.SliderPosition(), 10);
  EXPECT_EQ(dialog.Project()->Speed(), 100);
  EXPECT_FALSE(dialog.AutoPreview().Checked);
  EXPECT_FALSE(dialog.TimerOn());
}

TEST_F(ConfigDialogTest, TheSliderStaysInItsRange) {
  TConfigDialog& dialog = OpenScene();
  dialog.SetSliderPosition(99);
  EXPECT_EQ(dialog.SliderPosition(), 20);
  dialog.SetSliderPosition(-3);
  EXPECT_EQ(dialog.SliderPosition(), 0);
  EXPECT_EQ(dialog.Project()->Speed(), 10);
}

TEST_F(ConfigDialogTest, TimerFramesArePacedTo32Milliseconds) {
  TConfigDialog& dialog = OpenScene();
  dialog.SetAutoPreview(true);
  dialog.PreviewTick();  // the first stamp is 0: no wait
  EXPECT_TRUE(Clock.Sleeps.empty());
  EXPECT_EQ(dialog.PreviewFrameTick(), 100000u);
  Clock.Now += 10;
  dialog.PreviewTick();
  EXPECT_EQ(Clock.Sleeps, std::vector<uint32_t>{22});
  EXPECT_EQ(dialog.PreviewFrameTick(), 100032u);
  Clock.Now += 50;
  dialog.PreviewTick();
  EXPECT_EQ(Clock.Sleeps, std::vector<uint32_t>{22});

  TBitmap expected(TConfigDialog::kPreviewWidth, TConfigDialog::kPreviewHeight);
  StretchDraw(dialog.Generator()->Output(), expected);
  EXPECT_EQ(dialog.Preview(), expected);
}

TEST_F(ConfigDialogTest, TheRunningPreviewShowsTheScenesWeather) {
  struct TCase {
    int32_t Kind;
    bool Particles;
  };
  for (const TCase c : {TCase{0, false}, TCase{1, true}, TCase{2, true}}) {
    SCOPED_TRACE(c.Kind);
    TConfigDialog& dialog = OpenScene(SmallScene(TWeatherParam{c.Kind, 200, 10, 80, 10, 0}));
    EXPECT_TRUE(PreviewIsOneColour());
    dialog.SetAutoPreview(true);
    ASSERT_TRUE(dialog.TimerOn());
    for (int frame = 0; frame < 3; ++frame) dialog.PreviewTick();
    EXPECT_EQ(dialog.Generator()->WeatherOn(), c.Particles);
    EXPECT_EQ(PreviewIsOneColour(), !c.Particles);
    dialog.CleanUp();
  }
}

TEST_F(ConfigDialogTest, CancelAndTheCloseBoxWriteNothing) {
  const std::string before = "[Config]\r\nSpeed=45\r\nStretch=1\r\n";
  for (const bool fileExists : {false, true}) {
    for (const bool cancel : {false, true}) {
      SCOPED_TRACE(std::string(fileExists ? "existing file, " : "no file, ") + (cancel ? "Cancel" : "close box"));
      fs::remove(IniPath);
      if (fileExists) WriteSettingsFile(before);
      TConfigDialog& dialog = OpenScene();
      dialog.SetStretch(false);
      dialog.SetSound(false);
      dialog.SetSliderPosition(15);
      dialog.SetAutoPreview(true);
      if (cancel) {
        dialog.Cancel();
        EXPECT_TRUE(dialog.CloseRequested());
        EXPECT_FALSE(dialog.AutoPreview().Checked);
        EXPECT_FALSE(dialog.TimerOn());
      }
      dialog.CleanUp();
      EXPECT_EQ(fs::exists(IniPath), fileExists);
      if (fileExists) {
        EXPECT_EQ(test::ReadText(IniPath), before);
      }
    }
  }
}

TEST_F(ConfigDialogTest, AFailedWriteKeepsTheKeysBeforeItAndTheDialogOpen) {
  test::TMemoryStore memory;
  memory.FailingKey = "Proportional";
  StoreFactory = [&memory](const std::string&) { return std::make_unique<TStoreView>(memory); };
  TConfigDialog& dialog = OpenScene();
  dialog.SetAutoPreview(true);
  dialog.Accept();
  EXPECT_EQ(memory.Writes, (std::vector<std::string>{"Speed=100", "Stretch=1"}));
  EXPECT_EQ(Application.Errors, std::vector<std::string>{"Unable to write to /settings/Lake.ini"});
  EXPECT_FALSE(dialog.CloseRequested());
  EXPECT_FALSE(dialog.AutoPreview().Checked);
  EXPECT_FALSE(dialog.TimerOn());
}

TEST_F(ConfigDialogTest, AnUnwritableSettingsFileIsReportedWithItsPath) {
  fs::create_directory(Dir.File("Lake.ini"));  // a directory where the file would go
  TConfigDialog& dialog = OpenScene();
  dialog.Accept();
  EXPECT_EQ(Application.Errors, std::vector<std::string>{"Unable to write to " + IniPath});
  EXPECT_FALSE(dialog.CloseRequested());
}

// A record that cannot be rendered leaves only its region still: the
// preview animates the others.
TEST_F(ConfigDialogTest, APeriodOfZeroLeavesItsRegionStillInTheAnimatedPreview) {
  TProjectFileContents scene = SmallScene();
  for (size_t r = 1; r < scene.WaveParams.size(); ++r) scene.WaveParams[r].Period = 0;
  TConfigDialog& dialog = OpenScene(scene);
  dialog.SetAutoPreview(true);
  EXPECT_TRUE(dialog.AutoPreview().Checked);
  EXPECT_TRUE(dialog.TimerOn());
  for (int tick = 0; tick < 4; ++tick) dialog.PreviewTick();
  EXPECT_NE(Phase(), 0);
  for (int r = 1; r < kWaveRegionCount; ++r) EXPECT_EQ(dialog.Generator()->Phase(r), 0) << r;
  EXPECT_EQ(Application.Errors, std::vector<std::string>{});
}

TEST_F(ConfigDialogTest, ANegativeWeatherCountLeavesAutoPreviewTickedWithNoAnimation) {
  for (const int32_t kind : {1, 2}) {
    SCOPED_TRACE(kind);
    Application.Errors.clear();
    TConfigDialog& dialog = OpenScene(SmallScene(TWeatherParam{kind, -1, 10, 80, 10, 0}));
    dialog.SetAutoPreview(true);
    EXPECT_EQ(Application.Errors.size(), 1u);
    EXPECT_TRUE(dialog.AutoPreview().Checked);
    EXPECT_FALSE(dialog.TimerOn());
    dialog.CleanUp();
  }
}

TEST_F(ConfigDialogTest, AProgramWithoutAPackageOpensEmpty) {
  WriteFileBytes(ProgramPath, TBytes{'M', 'Z', 0, 0});
  TConfigDialog& dialog = Open();
  ASSERT_EQ(Box.Messages.size(), 1u);
  EXPECT_EQ(Box.Messages[0].Text.rfind("File: " + dialog.ProjectTempFile() + "\r\n", 0), 0u) << Box.Messages[0].Text;
  EXPECT_EQ(Application.QuitRequests, 0);
  EXPECT_EQ(dialog.TitleText(), "");
  EXPECT_EQ(dialog.DescriptionText(), "");
  EXPECT_EQ(dialog.Preview(), TBitmap(TConfigDialog::kPreviewWidth, TConfigDialog::kPreviewHeight));
  EXPECT_EQ(dialog.SliderPosition(), 10);
  EXPECT_EQ(Mixers.Calls, std::vector<std::string>{});

  // Nothing to animate: the preview stays empty, and nothing fails.
  dialog.SetAutoPreview(true);
  EXPECT_TRUE(dialog.AutoPreview().Checked);
  dialog.PreviewTick();
  EXPECT_EQ(dialog.Preview(), TBitmap(TConfigDialog::kPreviewWidth, TConfigDialog::kPreviewHeight));
  EXPECT_EQ(Application.Errors, std::vector<std::string>{});
}

TEST_F(ConfigDialogTest, AnExtractionFailureIsShownAndEndsTheApplication) {
  WriteProgram(SmallScene());
  SceneLoad.Extract = [](const TSceneSource&, const std::vector<std::string>&) { throw EQxError("Out of memory"); };
  Open();
  ASSERT_EQ(Box.Messages.size(), 2u);
  EXPECT_EQ(Box.Messages[0].Text, "Unable to extract datafile.\r\nOut of memory");
  EXPECT_EQ(Box.Messages[0].Icon, TMessageIcon::Error);
  // The dialog goes on opening: the load of the missing file fails in its own box.
  EXPECT_EQ(Box.Messages[1].Text.rfind("File: ", 0), 0u);
  EXPECT_EQ(Application.QuitRequests, 1);
  EXPECT_EQ(Dialog->SliderPosition(), 10);
  EXPECT_TRUE(Application.Errors.empty());
}

TEST_F(ConfigDialogTest, AnErrorEscapingTheLoadIsShownAsACorruptedDataFile) {
  WriteProgram(SmallScene());
  SceneLoad.Load = [](TProject&, const std::string&) -> bool { throw std::bad_alloc(); };
  Open();
  ASSERT_EQ(Box.Messages.size(), 1u);
  EXPECT_EQ(Box.Messages[0].Text, "Data file corrupted.");
  EXPECT_EQ(Box.Messages[0].Icon, TMessageIcon::Error);
  EXPECT_EQ(Application.QuitRequests, 1);
  EXPECT_EQ(Dialog->SliderPosition(), 10);
  EXPECT_TRUE(TempFiles.Files().empty());
}

TEST_F(ConfigDialogTest, FilesLeftByAKilledRunAreNotTakenForTheScenes) {
  WriteFileBytes(TempFiles.Directory() + "~QXTemp.QXP", SerializeProject(SmallScene()));
  WriteFileBytes(TempFiles.Directory() + "~QXTemp.wav", kWaveBytes);
  WriteFileBytes(ProgramPath, TBytes{'M', 'Z', 0, 0});
  TConfigDialog& dialog = Open();
  EXPECT_EQ(dialog.TitleText(), "");
  EXPECT_FALSE(dialog.PreviewSoundLoaded());
  EXPECT_EQ(Mixers.Calls, std::vector<std::string>{});
  EXPECT_EQ(TempFiles.Files(), std::set<std::string>{});
}

TEST_F(ConfigDialogTest, ExtractedFilesAreGoneOnceInMemory) {
  TConfigDialog& dialog = OpenScene();
  EXPECT_EQ(dialog.TitleText(), "Lake");
  EXPECT_TRUE(dialog.PreviewSoundLoaded());
  EXPECT_EQ(TempFiles.Files(), std::set<std::string>{});
  EXPECT_EQ(dialog.SoundTempFile(), TempFiles.Directory() + "~QXTemp.wav");
  dialog.CleanUp();
  EXPECT_EQ(TempFiles.Files(), std::set<std::string>{});
}

TEST_F(ConfigDialogTest, TheFirstSceneSoundLoopsWhileAutoPreviewAndSoundAreTicked) {
  TConfigDialog& dialog = OpenScene();
  const std::string play = "Play 0 1 " + std::to_string(kPlayClearQueue | kPlayAtOutputNow) + " " +
                           std::to_string(kLoopForever);
  EXPECT_EQ(Mixers.Calls, (std::vector<std::string>{"Create", "SetChannels 1", "OpenWave ~QXTemp.wav"}));
  Mixers.Calls.clear();

  dialog.SetAutoPreview(true);
  EXPECT_TRUE(dialog.PreviewSoundPlaying());
  dialog.SetSound(false);
  EXPECT_FALSE(dialog.PreviewSoundPlaying());
  dialog.SetSound(true);
  dialog.SetSliderPosition(3);  // stops the preview
  dialog.SetAutoPreview(true);
  dialog.SetSound(false);
  dialog.SetAutoPreview(false);
  dialog.SetSound(true);  // Auto Preview unticked: only the setting
  EXPECT_FALSE(dialog.PreviewSoundPlaying());
  dialog.SetAutoPreview(true);
  dialog.CleanUp();
  EXPECT_EQ(Mixers.Calls, (std::vector<std::string>{"Activate", play, "Stop 0", "Deactivate", "Activate", play,
                                                    "Stop 0", "Deactivate", "Activate", play, "Stop 0", "Deactivate",
                                                    "Activate", play, "Stop 0", "Deactivate"}));
}

TEST_F(ConfigDialogTest, WithoutASoundOrAMixerThePreviewIsSilent) {
  struct TCase {
    const char* Name;
    bool WithSound;
    bool FailCreate;
    bool FailActivation;
  };
  for (const TCase c : {TCase{"no sound entry", false, false, false}, TCase{"no mixer", true, true, false},
                        TCase{"no device", true, false, true}}) {
    SCOPED_TRACE(c.Name);
    Mixers.FailCreate = c.FailCreate;
    Mixers.FailActivation = c.FailActivation;
    WriteProgram(SmallScene(), c.WithSound);
    TConfigDialog& dialog = Open();
    dialog.SetAutoPreview(true);
    EXPECT_TRUE(dialog.TimerOn());
    EXPECT_FALSE(dialog.PreviewSoundPlaying());
    EXPECT_TRUE(Application.Errors.empty());
    EXPECT_TRUE(Box.Messages.empty());
    EXPECT_EQ(TempFiles.Files(), std::set<std::string>{});
    dialog.CleanUp();
  }
}

TEST_F(ConfigDialogTest, CleanUpSwallowsItsErrorsAndReleasesTheScene) {
  TConfigDialog& dialog = OpenScene();
  dialog.SetAutoPreview(true);
  TempFiles.FailDeletes = true;
  dialog.CleanUp();
  EXPECT_EQ(dialog.Project(), nullptr);
  EXPECT_EQ(dialog.Generator(), nullptr);
  EXPECT_FALSE(dialog.AutoPreview().Checked);
  EXPECT_FALSE(dialog.TimerOn());
  EXPECT_FALSE(dialog.PreviewSoundPlaying());
  EXPECT_TRUE(Application.Errors.empty());
  dialog.PreviewTick();
  dialog.CleanUp();
}

}  // namespace
}  // namespace qx
