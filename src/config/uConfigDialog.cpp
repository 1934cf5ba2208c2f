#include "config/uConfigDialog.h"

#include <algorithm>
#include <exception>

#include "common/uClock.h"
#include "common/uErrors.h"
#include "common/uMessageBox.h"
#include "common/uTempFiles.h"
#include "config/uSettingsStore.h"
#include "render/uStretch.h"
#include "render/uWaveGenerator.h"
#include "sound/uWaveMixFactory.h"
#include "scene/uSceneRecords.h"
#include "scene/uSceneLoad.h"
#include "scene/uQXProject.h"
#include "scene/uTempFileNames.h"

namespace qx {

namespace {
constexpr const char* kErrorTitle = "Error";
}  // namespace

TConfigDialog::TConfigDialog(const TConfigDialogSeams& seams, std::string programPath)
    : Seams_(seams), ProgramPath_(std::move(programPath)), Preview_(kPreviewWidth, kPreviewHeight) {}

TConfigDialog::~TConfigDialog() { StopPreviewSound(); }

void TConfigDialog::Dispatch(const std::function<void()>& event) {
  try {
    event();
  } catch (const std::exception& error) {
    Seams_.Application.ShowError(error.what());
  }
}

// ---- Opening ----

void TConfigDialog::Show() {
  Dispatch([this] { ShowSteps(); });
}

void TConfigDialog::ShowSteps() {
  const std::string tempDirectory = Seams_.TempFiles.Directory();
  ProjectTempFile_ = tempDirectory + std::string(kProjectTempFileName);
  SoundTempFile_ = tempDirectory + std::string(kSoundTempFileName);
  Generator_ = std::make_unique<TWaveGenerator>();

  IniFileName_ = SettingsFileName(ProgramPath_);
  const std::unique_ptr<ISettingsStore> store = Seams_.SettingsStores(IniFileName_);
  const TSettings settings = ReadSettings(*store);
  ChangeTick(Stretch_, settings.Stretch, &TConfigDialog::StretchToggled);
  ChangeTick(Proportional_, settings.Proportional, &TConfigDialog::StretchToggled);
  ChangeTick(Sound_, settings.Sound, &TConfigDialog::SoundToggled);
  EveryMonitor_.Checked = settings.EveryMonitor;  // nothing in the dialog depends on it
  Proportional_.Enabled = Stretch_.Checked;

  ReadScene();
  ShowProject();

  for (int position = 0; position <= kSliderMax; ++position)
    if (SpeedTable[static_cast<size_t>(position)] == settings.Speed) ChangeSliderPosition(position);
  if (Project_) Project_->SetSpeed(SpeedTable[static_cast<size_t>(SliderPosition_)]);
}

void TConfigDialog::ReadScene() {
  std::vector<std::string> targetNames(kPreviewSoundEntry + 1);
  targetNames[0] = ProjectTempFile_;
  targetNames[kPreviewSoundEntry] = SoundTempFile_;
  Project_ = std::make_unique<TProject>(Seams_.MessageBox);
  // Files of an earlier run that was killed, or put there by someone else,
  // must not pass for this scene's; a name that keeps its file is not used.
  TSceneLoadSteps steps;
  steps.Extract = Seams_.SceneLoad.Extract;
  steps.Extracted = [this](const std::vector<std::string>& names, const std::exception* failure) {
    if (failure) {
      Seams_.MessageBox.Show(kErrorTitle, std::string("Unable to extract datafile.\r\n") + failure->what(),
                             TMessageIcon::Error);
      Seams_.Application.RequestQuit();
    }
    PreparePreviewSound(names[kPreviewSoundEntry]);
  };
  steps.Load = [this](TProject& project, const std::string& fileName) {
    try {
      if (Seams_.SceneLoad.Load) {
        Seams_.SceneLoad.Load(project, fileName);
      } else {
        project.LoadFromFile(fileName);
      }
    } catch (const std::exception&) {
      Seams_.MessageBox.Show(kErrorTitle, "Data file corrupted.", TMessageIcon::Error);
      Seams_.Application.RequestQuit();
    }
    return true;
  };
  ExtractAndLoad(FindScenePackage(ProgramPath_), Seams_.TempFiles, targetNames, *Project_, steps);
}

// The scene's first sound, opened into memory; without one, or when no
// mixer can be had, the preview stays silent. soundFile is empty when the
// sound could not be extracted.
void TConfigDialog::PreparePreviewSound(const std::string& soundFile) {
  if (!soundFile.empty() && Seams_.TempFiles.Exists(soundFile)) {
    try {
      Mixer_ = Seams_.MixerFactory.Create(SaverMixConfig);
      Mixer_->SetChannels(1u << kPreviewSoundChannel);
      Wave_ = Mixer_->OpenWave(soundFile);
    } catch (const std::exception&) {
      Mixer_.reset();
      Wave_ = 0;
    }
  }
  Seams_.TempFiles.Delete(SoundTempFile_);
}

void TConfigDialog::ShowProject() {
  if (!Project_) return;
  TitleText_ = Project_->Title();
  DescriptionText_ = Project_->Description();
  StretchDraw(Project_->Picture(), Preview_);
}

// ---- State changes and their handlers ----

void TConfigDialog::SetAutoPreview(bool ticked) {
  Dispatch([&] { ChangeAutoPreview(ticked); });
}
void TConfigDialog::SetStretch(bool ticked) {
  Dispatch([&] { ChangeTick(Stretch_, ticked, &TConfigDialog::StretchToggled); });
}
void TConfigDialog::SetProportional(bool ticked) {
  Dispatch([&] { ChangeTick(Proportional_, ticked, &TConfigDialog::StretchToggled); });
}
void TConfigDialog::SetSound(bool ticked) {
  Dispatch([&] { ChangeTick(Sound_, ticked, &TConfigDialog::SoundToggled); });
}
void TConfigDialog::SetEveryMonitor(bool ticked) {
  Dispatch([&] { EveryMonitor_.Checked = ticked; });
}
void TConfigDialog::SetSliderPosition(int position) {
  Dispatch([&] { ChangeSliderPosition(position); });
}

void TConfigDialog::ChangeTick(TCheckBoxState& box, bool ticked, void (TConfigDialog::*click)()) {
  if (box.Checked == ticked) return;
  box.Checked = ticked;
  (this->*click)();
}

void TConfigDialog::ChangeAutoPreview(bool ticked) { ChangeTick(AutoPreview_, ticked, &TConfigDialog::AutoPreviewToggled); }

void TConfigDialog::ChangeSliderPosition(int position) {
  position = std::clamp(position, 0, kSliderMax);
  if (SliderPosition_ == position) return;
  SliderPosition_ = position;
  SpeedMoved();
}

void TConfigDialog::AutoPreviewToggled() {
  // The sound follows the boxes first, so that a preview that fails to
  // start leaves it as the boxes say.
  UpdatePreviewSound();
  SetPreviewActive(AutoPreview_.Checked);
}

// Both Stretch and Proportional.
void TConfigDialog::StretchToggled() {
  FocusRequested_ = true;
  Proportional_.Enabled = Stretch_.Checked;
}

void TConfigDialog::SoundToggled() { UpdatePreviewSound(); }

void TConfigDialog::SpeedMoved() {
  ChangeAutoPreview(false);
  TimerOn_ = false;
  if (Project_) Project_->SetSpeed(SpeedTable[static_cast<size_t>(SliderPosition_)]);
}

void TConfigDialog::ResetSpeed() {
  Dispatch([this] { ChangeSliderPosition(kSliderReset); });
}

// ---- The preview ----

void TConfigDialog::SetPreviewActive(bool active) {
  if (!active) {
    TimerOn_ = false;
    return;
  }
  if (!Generator_ || !Project_) throw EQxError("The scene is not loaded");
  Generator_->Start(*Project_);
  TimerOn_ = true;
}

void TConfigDialog::PreviewTick() {
  if (!TimerOn_ || !Generator_) return;
  try {
    Generator_->RenderFrame();
    StretchDraw(Generator_->OutputBitmap(), Preview_);
    Pacer_.EndFrame(Seams_.Clock);
  } catch (const std::exception& error) {
    // A frame that fails would fail again on every tick: stop rather than
    // repeat the error box without end.
    TimerOn_ = false;
    Seams_.Application.ShowError(error.what());
  }
}

void TConfigDialog::UpdatePreviewSound() {
  const bool wanted = AutoPreview_.Checked && Sound_.Checked && Mixer_ && Wave_ != 0;
  if (wanted == SoundPlaying_) return;
  if (!wanted) {
    StopPreviewSound();
    return;
  }
  try {
    Mixer_->SetActivated(true);
    Mixer_->Play(kPreviewSoundChannel, Wave_, kPlayClearQueue | kPlayAtOutputNow, kLoopForever);
    SoundPlaying_ = true;
  } catch (const std::exception&) {
    // No output device: the preview stays silent.
    SoundPlaying_ = false;
  }
}

void TConfigDialog::StopPreviewSound() {
  if (!SoundPlaying_ || !Mixer_) return;
  SoundPlaying_ = false;
  try {
    Mixer_->StopChannel(kPreviewSoundChannel);
    Mixer_->SetActivated(false);
  } catch (const std::exception&) {
  }
}

// ---- Closing ----

TSettings TConfigDialog::CurrentSettings() const {
  return TSettings{SpeedTable[static_cast<size_t>(SliderPosition_)], Stretch_.Checked, Proportional_.Checked,
                   Sound_.Checked, EveryMonitor_.Checked};
}

void TConfigDialog::Accept() {
  Dispatch([this] {
    ChangeAutoPreview(false);
    const std::unique_ptr<ISettingsStore> store = Seams_.SettingsStores(IniFileName_);
    WriteSettings(*store, CurrentSettings());
    CloseRequested_ = true;
  });
}

void TConfigDialog::Cancel() {
  Dispatch([this] {
    SetPreviewActive(false);
    ChangeAutoPreview(false);
    CloseRequested_ = true;
  });
}

void TConfigDialog::CleanUp() {
  const auto ignoringErrors = [](const std::function<void()>& step) {
    try {
      step();
    } catch (...) {
    }
  };
  ignoringErrors([this] {
    if (!SoundTempFile_.empty()) Seams_.TempFiles.Delete(SoundTempFile_);
  });
  ignoringErrors([this] { ChangeAutoPreview(false); });
  ignoringErrors([this] {
    StopPreviewSound();
    Mixer_.reset();
    Wave_ = 0;
  });
  ignoringErrors([this] { Project_.reset(); });
  ignoringErrors([this] { Generator_.reset(); });
  TimerOn_ = false;
}

bool TConfigDialog::TakeFocusRequest() {
  const bool requested = FocusRequested_;
  FocusRequested_ = false;
  return requested;
}

}  // namespace qx
