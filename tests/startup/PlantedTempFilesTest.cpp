// Things planted in the temporary directory at the names the saver, the
// still preview and the dialog extract to: links to a file or a directory
// elsewhere, dangling links, directories, read-only files and named pipes.
// Whatever is planted, nothing outside the temporary directory is written
// or deleted, nothing planted passes for the scene's own files, and each
// run either goes on as usual or fails the way a broken scene does.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "config/ConfigTestSupport.h"
#include "config/uConfigDialog.h"
#include "render/uStretch.h"
#include "saver/SaverFakes.h"
#include "common/SceneFixtures.h"
#include "saver/uSaverSession.h"
#include "scene/uQXProject.h"
#include "startup/uStillPreview.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// ReadOnlyFile: one that can be deleted, as on POSIX systems;
// KeptReadOnlyFile: one that the system will not delete, as on Windows.
// A named pipe would block whoever opened it until someone wrote to it.
enum class TPlant {
  LinkToOutsideFile,
  LinkToOutsideDirectory,
  DanglingLink,
  Directory,
  ReadOnlyFile,
  KeptReadOnlyFile,
  NamedPipe
};
enum class TConsumer { Saver, StillPreview, Dialog };

const char* PlantName(TPlant plant) {
  switch (plant) {
    case TPlant::LinkToOutsideFile: return "LinkToOutsideFile";
    case TPlant::LinkToOutsideDirectory: return "LinkToOutsideDirectory";
    case TPlant::DanglingLink: return "DanglingLink";
    case TPlant::Directory: return "Directory";
    case TPlant::ReadOnlyFile: return "ReadOnlyFile";
    case TPlant::KeptReadOnlyFile: return "KeptReadOnlyFile";
    case TPlant::NamedPipe: return "NamedPipe";
  }
  return "?";
}

const char* ConsumerName(TConsumer consumer) {
  switch (consumer) {
    case TConsumer::Saver: return "Saver";
    case TConsumer::StillPreview: return "StillPreview";
    case TConsumer::Dialog: return "Dialog";
  }
  return "?";
}

// Every temporary name any of them uses.
const std::vector<std::string> kTempNames = {"~QXTemp.QXP", "~QXSnd2.wav", "~QXSnd3.wav", "~QXTemp.wav"};

// The names each one extracts to: the project, and the saver's sound per
// slot or the dialog's preview sound.
bool Uses(TConsumer consumer, const std::string& name) {
  if (name == "~QXTemp.QXP") return true;
  if (name == "~QXTemp.wav") return consumer == TConsumer::Dialog;
  return consumer == TConsumer::Saver;
}

// The scene's two sounds, entries 2 and 3 of the package.
const TBytes kSoundEntry2 = test::WaveFileBytes(64, 102);
const TBytes kSoundEntry3 = test::WaveFileBytes(64, 103);

TProjectFileContents Scene(const std::string& title) {
  return test::TSceneBuilder(40, 30)
      .Title(title)
      .Quadrants()
      .Sound(0, test::SoundSlot("wind.wav", Loop))
      .Sound(1, test::SoundSlot("birds.wav", Loop));
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each entry under root, without following links: a link's target, a
// directory, a special file, or a file's permissions, time of last write
// and content.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    const fs::file_status status = fs::symlink_status(entry.path());
    if (fs::is_symlink(status)) {
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_directory(status)) {
      entries[name] = "directory";
    } else if (!fs::is_regular_file(status)) {
      entries[name] = "special file";
    } else {
      const std::string content = ReadText(entry.path());
      entries[name] = "file, mode " + std::to_string(static_cast<unsigned>(status.permissions())) + ", written " +
                      std::to_string(fs::last_write_time(entry.path()).time_since_epoch().count()) + ", " +
                      std::to_string(content.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(content));
    }
  }
  return entries;
}

// Which of the known contents a file holds.
std::string ContentLabel(const TBytes& bytes) {
  if (bytes == kSoundEntry2) return "entry 2";
  if (bytes == kSoundEntry3) return "entry 3";
  return "other (" + std::to_string(bytes.size()) + " bytes)";
}

// A mixer that opens waves through the file system, as the real one does,
// and notes which content each had; the dialog's and the saver's alike.
class TContentMixer : public IWaveMix {
 public:
  explicit TContentMixer(std::vector<std::string>& opened) : Opened_(opened) {}
  void SetChannels(uint32_t) override {}
  void SetActivated(bool) override {}
  TWaveHandle OpenWave(const std::string& fileName) override {
    if (!fs::is_regular_file(fileName)) throw EWaveMixError("not a wave file: " + fileName);
    Opened_.push_back(ContentLabel(ReadFileBytes(fileName)));
    return static_cast<TWaveHandle>(Opened_.size());
  }
  void Play(int, TWaveHandle, uint32_t, uint32_t) override { ++Plays; }
  bool ChannelPlaying(int) override { return false; }
  void StopChannel(int) override {}
  int Plays = 0;

 private:
  std::vector<std::string>& Opened_;
};

class TContentMixerFactory : public IWaveMixFactory {
 public:
  std::unique_ptr<IWaveMix> Create(const TMixConfig&) override { return std::make_unique<TContentMixer>(Opened); }
  std::vector<std::string> Opened;
};

// What a run showed.
struct TRun {
  std::string Title;  // the title of the scene that came up; empty when none did
  bool EndedAtOnce = false;
  int QuitRequests = 0;
};

// How a run must go with the plant.
enum class TOutcome {
  AsUsual,
  SoundSilenced,          // that sound's entry cannot be extracted
  ProjectUnreadable,      // a directory takes the project file's place
  ProjectNotReplaceable,  // a file that cannot be deleted holds the project file's name
};

struct TCase {
  TPlant Plant;
  std::string Name;
  TConsumer Consumer;
};

void PrintTo(const TCase& c, std::ostream* out) {
  *out << PlantName(c.Plant) << " at " << c.Name << " for the " << ConsumerName(c.Consumer);
}

std::string CaseName(const ::testing::TestParamInfo<TCase>& info) {
  std::string name = std::string(ConsumerName(info.param.Consumer)) + "_" + PlantName(info.param.Plant) + "_";
  for (char c : info.param.Name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

std::vector<TCase> AllCases() {
  std::vector<TCase> cases;
  for (TConsumer consumer : {TConsumer::Saver, TConsumer::StillPreview, TConsumer::Dialog})
    for (TPlant plant : {TPlant::LinkToOutsideFile, TPlant::LinkToOutsideDirectory, TPlant::DanglingLink,
                         TPlant::Directory, TPlant::ReadOnlyFile, TPlant::KeptReadOnlyFile, TPlant::NamedPipe})
      for (const std::string& name : kTempNames) cases.push_back({plant, name, consumer});
  return cases;
}

class PlantedTempFilesTest : public ::testing::TestWithParam<TCase> {
 protected:
  void SetUp() override {
    test::WriteProgram(Program(), {SerializeProject(Scene("Pond")), test::EntryPadding(), kSoundEntry2, kSoundEntry3});
    WriteFileBytes(Outside.File("victim.txt"), {'k', 'e', 'e', 'p'});
    fs::create_directory(Outside.Path() / "victim-dir");
    WriteFileBytes(Outside.File("victim-dir/inside.txt"), {'k', 'e', 'e', 'p'});
  }

  std::string Program() const { return ProgramDir.File("lake.scr"); }
  fs::path Planted() const { return TempFiles.Dir.Path() / GetParam().Name; }

  // A plain file planted at a name holds a scene or a sound of its own, so
  // that taking it for the extracted one would show.
  TBytes PlantedContent() const {
    if (fs::path(GetParam().Name).extension() == ".QXP") {
      TProjectFileContents planted = Scene("Planted");
      planted.PictureJpeg = EncodeJpeg(TBitmap(40, 30, RGBPixel(255, 0, 255)), 95);
      return SerializeProject(planted);
    }
    return test::WaveFileBytes(64, -5);
  }

  void Plant() {
    const fs::path at = Planted();
    switch (GetParam().Plant) {
      case TPlant::LinkToOutsideFile: fs::create_symlink(Outside.Path() / "victim.txt", at); break;
      case TPlant::LinkToOutsideDirectory: fs::create_directory_symlink(Outside.Path() / "victim-dir", at); break;
      case TPlant::DanglingLink: fs::create_symlink(Outside.Path() / "absent", at); break;
      case TPlant::Directory:
        fs::create_directory(at);
        WriteFileBytes((at / "inside").string(), PlantedContent());
        break;
      case TPlant::NamedPipe: ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); break;
      case TPlant::KeptReadOnlyFile:
        TempFiles.KeepsReadOnlyFiles = true;
        [[fallthrough]];
      case TPlant::ReadOnlyFile:
        WriteFileBytes(at.string(), PlantedContent());
        fs::permissions(at, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        break;
    }
  }

  // A run as the user meets it: shown, one frame or the preview with its
  // sound, then ended.
  TRun Run() {
    switch (GetParam().Consumer) {
      case TConsumer::Saver: return RunSaver();
      case TConsumer::StillPreview: return RunStillPreview();
      case TConsumer::Dialog: return RunDialog();
    }
    return {};
  }

  TRun RunSaver() {
    test::TRecordingSaverWindow window;
    test::TFakeClock clock;
    test::TMemorySettingsStore settings;
    test::TFakeClosePlatform platform;
    TImmediateWavePreparer preparer;
    TSaverSession session(TSaverSeams{window, clock, TempFiles, Messages, settings, Mixers, platform, preparer}, Program(),
                          false);
    TRun run;
    if (session.Show()) {
      run.Title = session.Project()->Title();
      bool done = true;
      session.Idle(done);
      session.KeyPressed();
    } else {
      run.EndedAtOnce = session.Closed() && window.Calls == std::vector<std::string>{"Close"};
    }
    EXPECT_TRUE(session.Closed());
    EXPECT_EQ(window.Closes, 1);
    return run;
  }

  TRun RunStillPreview() {
    TRun run;
    if (const auto preview = RenderStillPreview(Program(), TempFiles, Messages, 80, 60)) {
      // The preview carries no title: the picture stands for the scene.
      TBitmap expected(80, 60);
      StretchDraw(LoadedScenePicture(), expected);
      EXPECT_EQ(*preview, expected);
      run.Title = "Pond";
    }
    return run;
  }

  TRun RunDialog() {
    test::TFakeClock clock;
    test::TRecordingApplication application;
    TConfigDialogSeams seams{Messages, clock, TempFiles,
                             [](const std::string&) { return std::make_unique<test::TMemorySettingsStore>(); },
                             application, Mixers};
    TConfigDialog dialog(seams, Program());
    dialog.Show();
    dialog.SetAutoPreview(true);
    dialog.PreviewTick();
    const bool sounding = dialog.PreviewSoundPlaying();
    dialog.Cancel();
    dialog.CleanUp();
    TRun run;
    run.Title = dialog.TitleText();
    run.QuitRequests = application.QuitRequests;
    if (!run.Title.empty()) {
      EXPECT_EQ(sounding, !Mixers.Opened.empty());
    }
    return run;
  }

  TBitmap LoadedScenePicture() {
    const std::string file = ProgramDir.File("reference.qxp");
    WriteFileBytes(file, SerializeProject(Scene("Pond")));
    test::TRecordingMessageBox silent;
    TProject project(silent);
    EXPECT_TRUE(project.LoadFromFile(file));
    return project.Picture();
  }

  TOutcome ExpectedOutcome() const {
    const TCase& c = GetParam();
    if (!Uses(c.Consumer, c.Name)) return TOutcome::AsUsual;
    if (c.Plant != TPlant::Directory && c.Plant != TPlant::KeptReadOnlyFile) return TOutcome::AsUsual;
    if (c.Name != "~QXTemp.QXP") return TOutcome::SoundSilenced;
    return c.Plant == TPlant::Directory ? TOutcome::ProjectUnreadable : TOutcome::ProjectNotReplaceable;
  }

  // The sounds the consumer opens; a silenced one is left out.
  std::vector<std::string> ExpectedSounds(bool silenced) const {
    std::vector<std::string> sounds;
    const auto add = [&](const std::string& name, const std::string& label) {
      if (!(silenced && GetParam().Name == name)) sounds.push_back(label);
    };
    switch (GetParam().Consumer) {
      case TConsumer::Saver:
        add("~QXSnd2.wav", "entry 2");
        add("~QXSnd3.wav", "entry 3");
        break;
      case TConsumer::StillPreview: break;
      case TConsumer::Dialog: add("~QXTemp.wav", "entry 2"); break;
    }
    return sounds;
  }

  test::TScopedSeed Seed{3};
  test::TTempDir ProgramDir;
  test::TTempDir Outside;
  test::TDirectoryTempFiles TempFiles;
  test::TRecordingMessageBox Messages;
  TContentMixerFactory Mixers;
};

TEST_P(PlantedTempFilesTest, NothingOutsideIsTouchedAndThePlantNeverPassesForTheScene) {
  const TCase& c = GetParam();
  Plant();
  const auto outsideBefore = Snapshot(Outside.Path());
  const auto tempBefore = Snapshot(TempFiles.Dir.Path());

  const TRun run = Run();

  EXPECT_EQ(Snapshot(Outside.Path()), outsideBefore) << "nothing outside the temporary directory changes";
  EXPECT_EQ(ReadText(Outside.Path() / "victim.txt"), "keep");
  EXPECT_FALSE(fs::exists(fs::symlink_status(Outside.Path() / "absent")));

  const TOutcome outcome = ExpectedOutcome();
  switch (outcome) {
    case TOutcome::AsUsual:
    case TOutcome::SoundSilenced:
      // The scene's own files, never the planted ones.
      EXPECT_EQ(run.Title, "Pond");
      EXPECT_TRUE(Messages.Messages.empty()) << Messages.Messages[0].Text;
      EXPECT_EQ(Mixers.Opened, ExpectedSounds(outcome == TOutcome::SoundSilenced));
      EXPECT_EQ(run.QuitRequests, 0);
      break;
    case TOutcome::ProjectUnreadable:
      // As for a scene that cannot be read: the project's own message, and
      // the saver ends at once.
      EXPECT_EQ(run.Title, "");
      ASSERT_EQ(Messages.Messages.size(), 1u);
      EXPECT_EQ(Messages.Messages[0].Text.rfind("File: " + Planted().string() + "\r\n", 0), 0u)
          << Messages.Messages[0].Text;
      EXPECT_EQ(run.EndedAtOnce, c.Consumer == TConsumer::Saver);
      EXPECT_EQ(run.QuitRequests, 0);
      break;
    case TOutcome::ProjectNotReplaceable:
      // Nothing is loaded: the saver ends at once and the preview draws
      // nothing, as without a scene; the dialog reports a failed extraction.
      EXPECT_EQ(run.Title, "");
      EXPECT_EQ(run.EndedAtOnce, c.Consumer == TConsumer::Saver);
      if (c.Consumer == TConsumer::Dialog) {
        ASSERT_EQ(Messages.Messages.size(), 1u);
        EXPECT_EQ(Messages.Messages[0].Text,
                  "Unable to extract datafile.\r\nThe file " + Planted().string() + " cannot be replaced");
        EXPECT_EQ(run.QuitRequests, 1);
      } else {
        EXPECT_TRUE(Messages.Messages.empty()) << Messages.Messages[0].Text;
      }
      break;
  }

  // Every file extracted is gone again; what was planted where the run
  // cannot or does not write stays as it was.
  const bool kept = !Uses(c.Consumer, c.Name) || outcome != TOutcome::AsUsual;
  EXPECT_EQ(Snapshot(TempFiles.Dir.Path()), kept ? tempBefore : decltype(tempBefore){});
}

INSTANTIATE_TEST_SUITE_P(EveryPlantAtEveryName, PlantedTempFilesTest, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
}  // namespace qx
