// The saver session: the run from showing the window to closing it.

#include "saver/uSaverSession.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <new>

#include "common/uClock.h"
#include "common/uMessageBox.h"
#include "common/uRandom.h"
#include "common/uTempFiles.h"
#include "render/uResizer.h"
#include "render/uStretch.h"
#include "render/uWaveGenerator.h"
#include "saver/uCloseCheck.h"
#include "saver/uMonitorPlacement.h"
#include "saver/uWindowedPlacement.h"
#include "sound/uWaveMixFactory.h"
#include "scene/uSceneLoad.h"
#include "scene/uQXProject.h"
#include "scene/uTempFileNames.h"

namespace qx {

// Marks the session busy (inside Show or a frame) while it lives: a
// close requested from messages handled meanwhile then retires the project
// and the generator instead of freeing them under the running code.
class TSaverSession::TBusyScope {
 public:
  explicit TBusyScope(TSaverSession& session) : Session_(session) { ++Session_.BusyDepth_; }
  ~TBusyScope() {
    if (--Session_.BusyDepth_ == 0) {
      Session_.RetiredGenerator_.reset();
      Session_.RetiredProject_.reset();
    }
  }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  TSaverSession& Session_;
};

TSaverSession::TSaverSession(const TSaverSeams& seams, std::string programPath, bool windowed,
                             TSettingsOverrides overrides)
    : Seams_(seams),
      ProgramPath_(std::move(programPath)),
      Windowed_(windowed),
      Overrides_(overrides),
      Scheduler_(seams.Clock, *this) {}

TSaverSession::TSaverSession(const TSaverSeams& seams, TSceneSource scene, bool windowed, TSettingsOverrides overrides)
    : TSaverSession(seams, scene.File, windowed, overrides) {
  Scene_ = std::move(scene);
}

TSaverSession::~TSaverSession() {
  if (Shown_ && !Stopped_) {
    try {
      CleanUp();
    } catch (const std::exception&) {
      // A destructor raises nothing; the clean-up went as far as it could.
    }
  }
  // Before the mixer goes: the preparer may still be opening a wave in it.
  StopSoundPreparation();
}

bool TSaverSession::Show() {
  if (Shown_) return !Stopped_;
  Shown_ = true;
  TBusyScope busy(*this);
  try {
    if (PrepareRun()) return !Stopped_;
  } catch (const std::bad_alloc&) {
    Seams_.MessageBox.Show("Error", "Out of memory", TMessageIcon::Error);
  } catch (const std::exception& error) {
    Seams_.MessageBox.Show("Error", error.what(), TMessageIcon::Error);
  }
  EndAtOnce();
  return false;
}

// Show's steps in their order. False when the saver must end at once.
bool TSaverSession::PrepareRun() {
  Randomize();
  CreateMixer();
  TempDir_ = Seams_.TempFiles.Directory();
  ProjectTempFile_ = TempDir_ + std::string(kProjectTempFileName);
  ReadSettingsWithOverrides();

  // The program file is scanned here unless the front end found its
  // package already. A package without entries carries no scene either.
  if (!Scene_) Scene_ = FindScenePackage(ProgramPath_);
  if (Scene_->Kind == TSceneSource::TKind::None) return false;
  EntryCount_ = Scene_->EntryCount;
  if (EntryCount_ < 1) return false;
  BuildTargetNames();
  // A name that keeps a file this run cannot replace is left out; without
  // the project file there is no scene to show. The project alone is
  // extracted now; each sound is extracted when it is prepared.
  Project_ = std::make_unique<TProject>(Seams_.MessageBox);
  TSceneLoadSteps steps;
  steps.EntriesExtracted = 1;
  if (ExtractAndLoad(*Scene_, Seams_.TempFiles, TargetNames_, *Project_, steps) != TSceneLoadResult::Loaded) {
    return false;
  }
  if (Scene_->Kind == TSceneSource::TKind::BareProject) TakeSoundsBesideProject();

  MapSoundSlots();
  Generator_ = std::make_unique<TWaveGenerator>();
  Generator_->SetPixelsPerUpdate(Seams_.Window.PixelsPerUpdate());
  PlaceWindow();
  if (Settings_.Stretch) {
    FitPicture(Settings_.Proportional, *Project_, WindowPlacement_.Width, WindowPlacement_.Height);
  }
  Project_->SetSpeed(Settings_.Speed);
  SetUpGenerator();
  LastMouseX_ = -1;
  LastMouseY_ = -1;
  if (!Windowed_) EnterFullScreen();
  StartSounds();
  if (Stopped_) return true;  // a key handled while the sounds started closed the saver
  Seams_.Window.SetCaption(Project_->Title());
  return true;
}

void TSaverSession::CreateMixer() {
  try {
    Mixer_ = Seams_.MixerFactory.Create(SaverMixConfig);
    if (Mixer_) Mixer_->SetChannels(kAllMixChannels);
  } catch (const std::exception&) {
    // No mixer: the saver runs without sound.
  }
}

// The sound output is opened only for a run that plays sounds: an open
// device costs CPU time on every buffer, even of silence.
void TSaverSession::ActivateMixer() {
  try {
    Mixer_->SetActivated(true);
  } catch (const std::exception&) {
    // A mixer that cannot play: the saver runs without sound.
  }
}

void TSaverSession::ReadSettingsWithOverrides() {
  Settings_ = ReadSettings(Seams_.Settings);
  Overrides_.ApplyTo(Settings_);
}

// Entry 0 is the project, entry 1 is read past, entries 2 to 9 are the
// sounds of the eight slots; later entries can never be used and are not
// extracted, however many the package claims.
void TSaverSession::BuildTargetNames() {
  const int32_t count = EntryCount_ < kLastEntryExtracted + 1 ? EntryCount_ : kLastEntryExtracted + 1;
  TargetNames_.assign(count > 0 ? static_cast<size_t>(count) : 0, std::string());
  if (!TargetNames_.empty()) TargetNames_[0] = ProjectTempFile_;
  for (int32_t k = kFirstSoundEntry; k < count; ++k) {
    TargetNames_[static_cast<size_t>(k)] = TempDir_ + SoundTempFileName(k);
  }
}

// A project file on its own plays the WAVs found beside it under its
// slots' names: they become its sound entries, copied to the temporary
// names as a package's would be extracted.
void TSaverSession::TakeSoundsBesideProject() {
  Scene_ = SoundsBesideProject(*Scene_, *Project_);
  EntryCount_ = Scene_->EntryCount;
  BuildTargetNames();
  ClearExtractionTargets(Seams_.TempFiles, TargetNames_);
}

// Entry i + 2 plays in used slot i; a slot without its entry keeps no file.
// A slot whose entry could not be extracted keeps its name, so the slots
// after it stay used, but it finds no file there (Exists).
void TSaverSession::MapSoundSlots() {
  auto& sounds = Project_->Sounds();
  const int32_t used = Project_->SoundCount();
  for (int32_t i = 0; i < used && i < kSoundSlotCount; ++i) {
    const int32_t entry = i + kFirstSoundEntry;
    const bool present = EntryCount_ >= 3 && entry < static_cast<int32_t>(TargetNames_.size());
    sounds[static_cast<size_t>(i)].SetFileName(present ? TempDir_ + SoundTempFileName(entry) : std::string());
  }
}

void TSaverSession::PlaceWindow() {
  Screen_ = Seams_.Window.PrimaryScreenSize();
  if (Windowed_) {
    WindowPlacement_ = WindowedPlacement({Project_->Picture().Width(), Project_->Picture().Height()}, Screen_);
  } else {
    WindowPlacement_ = {0, 0, Screen_.Width, Screen_.Height};
  }
  Seams_.Window.Place(WindowPlacement_);
}

// A scene whose start fails (a mask of another size than the picture, a
// negative flake count) still runs: every frame that then fails is dropped,
// and the saver ends on input as usual. (A wave of Period 0 fails nothing:
// its region stays still.)
void TSaverSession::SetUpGenerator() {
  WholeFrameDue_ = true;
  try {
    Generator_->Start(*Project_);
  } catch (const EQxError&) {
  }
}

void TSaverSession::EnterFullScreen() {
  Seams_.Window.EnterFullScreen();
  FullScreen_ = true;
  try {
    if (Seams_.ClosePlatform.IsWindows9xFamily()) {
      Seams_.Window.SetScreenSaverRunning(true);
      ScreenSaverRunningSet_ = true;
    }
  } catch (const std::exception&) {
  }
  Seams_.Window.ShowCursor(false);
}

// The waves are prepared while the frames run; those ready at once (an
// immediate preparer) are taken now, so that their loops start before the
// first frame.
void TSaverSession::StartSounds() {
  const bool sound = EntryCount_ > 1 && Settings_.Sound;
  std::vector<TWaveRequest> requests;
  if (sound) requests = SoundRequests();
  if (!requests.empty() && Mixer_) ActivateMixer();
  if (sound) Scheduler_.BeginSounds(*Project_);
  if (sound && Mixer_) {
    SoundsStarted_ = true;
    Seams_.WavePreparer.Start(*Mixer_, std::move(requests),
                              [this](const TWaveRequest& request, const TStopFlag& stop) {
                                return ExtractSound(request, stop);
                              });
  }
  CollectPreparedSounds();
  if (sound) Scheduler_.UpdateSounds(*Project_, Mixer_.get(), *this);
}

// One request per used slot that names a file of this run's list.
std::vector<TWaveRequest> TSaverSession::SoundRequests() const {
  std::vector<TWaveRequest> requests;
  const int32_t used = std::min(Project_->SoundCount(), kSoundSlotCount);
  for (int32_t slot = 0; slot < used; ++slot) {
    const std::string fileName = Project_->Sounds()[static_cast<size_t>(slot)].FileNameText();
    const bool listed =
        !fileName.empty() && std::find(TargetNames_.begin(), TargetNames_.end(), fileName) != TargetNames_.end();
    if (listed) requests.push_back({slot, fileName});
  }
  return requests;
}

// On the preparer's thread: the target names and the scene source do not
// change once the sounds have started.
bool TSaverSession::ExtractSound(const TWaveRequest& request, const TStopFlag& stop) {
  const size_t entry = static_cast<size_t>(request.Slot + kFirstSoundEntry);
  std::vector<std::string> names(entry + 1);
  names[entry] = request.FileName;
  std::vector<TEntryWriteFailure> failures;
  ExtractSceneEntries(*Scene_, names, &stop, &failures);
  if (!failures.empty()) {
    std::lock_guard lock(UnwrittenLock_);
    UnwrittenSounds_.emplace_back(request.Slot, failures.front().Error);
  }
  return Exists(request.FileName);
}

// Says why and which: the first failure's reason (on a full disk every
// later sound fails alike), the slots counted from 1.
void TSaverSession::DescribeUnwrittenSounds() {
  std::lock_guard lock(UnwrittenLock_);
  if (UnwrittenSounds_.empty()) return;
  std::sort(UnwrittenSounds_.begin(), UnwrittenSounds_.end());
  std::string slots;
  for (const auto& [slot, error] : UnwrittenSounds_) {
    slots += (slots.empty() ? "" : ", ") + std::to_string(slot + 1);
  }
  const bool one = UnwrittenSounds_.size() == 1;
  SoundWriteFailure_ = WriteFailureText(UnwrittenSounds_.front().second, TempDir_, "the scene's sounds") + ": " +
                       (one ? "sound " : "sounds ") + slots + " of " +
                       std::to_string(std::min(Project_->SoundCount(), kSoundSlotCount)) +
                       (one ? " is missing" : " are missing");
}

// Hands each finished wave to the scheduler and deletes its file: the
// mixer holds the sound in memory now, or it is of no use. Once every
// sound is done, no name of the list may keep a file.
void TSaverSession::CollectPreparedSounds() {
  if (SoundsPrepared_) return;
  if (SoundsStarted_) {
    while (std::optional<TPreparedWave> prepared = Seams_.WavePreparer.TakeReady()) {
      Seams_.TempFiles.Delete(prepared->FileName);
      Scheduler_.WaveReady(*Project_, prepared->Slot,
                           prepared->Opened ? std::optional<TWaveHandle>(prepared->Wave) : std::nullopt);
    }
    if (!Seams_.WavePreparer.Finished()) return;
    DescribeUnwrittenSounds();
  }
  DeleteExtractedSounds();
  SoundsPrepared_ = true;
}

void TSaverSession::DeleteExtractedSounds() {
  for (size_t k = kFirstSoundEntry; k < TargetNames_.size(); ++k) Seams_.TempFiles.Delete(TargetNames_[k]);
}

// Ends a run that cannot go on: cleans up what was prepared and closes the
// window.
void TSaverSession::EndAtOnce() {
  if (Stopped_) return;
  CleanUp();
  Seams_.Window.Close();
}

bool TSaverSession::ProcessMessages() {
  Seams_.Window.ProcessMessages();
  return !Stopped_;
}

std::string TSaverSession::Directory() { return TempDir_; }

// A file someone else left at a sound's name, which this run could not
// replace, never plays as the scene's sound.
bool TSaverSession::Exists(const std::string& path) {
  const bool extracted =
      !path.empty() && std::find(TargetNames_.begin(), TargetNames_.end(), path) != TargetNames_.end();
  return extracted && Seams_.TempFiles.Exists(path);
}

void TSaverSession::Delete(const std::string& path) { Seams_.TempFiles.Delete(path); }

void TSaverSession::Idle(bool& done) {
  if (Stopped_ || !Generator_ || DisplayOff_) {
    done = true;
    return;
  }
  const bool passedIn = done;
  TBusyScope busy(*this);
  try {
    // Before the frame, which may fail: a finished sound's file goes even
    // then.
    CollectPreparedSounds();
    BindFrameMemory();
    Generator_->RenderFrame();
    if (!Scheduler_.UpdateSounds(*Project_, Mixer_.get(), *this) || Stopped_) return;
    DrawFrame();
    done = false;
    PaceFrame();
  } catch (const std::exception&) {
    done = passedIn;
  }
}

// The first frame only stamps its end: a stamp of 0 would otherwise look
// like the future to a tick counter within 32 ms before its wrap or after
// the system started.
void TSaverSession::PaceFrame() {
  if (FirstFrameDone_) {
    Pacer_.EndFrame(Seams_.Clock);
  } else {
    Pacer_.SetLastFrameTick(Seams_.Clock.TickCount());
    FirstFrameDone_ = true;
  }
}

TRect TSaverSession::FramePlacement() const {
  if (!Generator_) return {};
  if (Windowed_) {
    const TSize outer = Seams_.Window.OuterSize();
    return {0, 0, outer.Width, outer.Height};
  }
  const int32_t width = Generator_->Width();
  const int32_t height = Generator_->Height();
  TRect placement{0, 0, width, height};
  if (!Settings_.Stretch || Settings_.Proportional) {
    placement.Left = (Screen_.Width - width) / 2;
    placement.Top = (Screen_.Height - height) / 2;
  }
  return placement;
}

// A window of the frame's own size (the usual windowed case) shows the
// frame itself: the nearest-neighbour stretch at 1:1 is the identity.
bool TSaverSession::FrameIsStretched(const TRect& placement) const {
  return Windowed_ && (placement.Width != Generator_->Width() || placement.Height != Generator_->Height());
}

// The frame is rendered straight into the window's pixels where the window
// lends them, so that nothing is copied to show it; a frame stretched to
// a resized window is rendered in the generator's own memory.
void TSaverSession::BindFrameMemory() {
  const TRect placement = FramePlacement();
  bool renewed = false;
  TBitmap memory;
  if (!FrameIsStretched(placement)) {
    memory = Seams_.Window.FrameMemory({Generator_->Width(), Generator_->Height()}, placement.Left, placement.Top,
                                       renewed);
  }
  const TBitmap& current = Generator_->OutputBitmap();
  const bool unchanged = memory.Empty() ? Generator_->RendersIntoOwnMemory()
                                        : !renewed && !Generator_->RendersIntoOwnMemory() &&
                                              memory.Data() == current.Data() && memory.Pitch() == current.Pitch();
  if (unchanged) return;
  Generator_->RenderInto(std::move(memory));
  WholeFrameDue_ = true;
}

// Only the rectangles the frame changed go to the window.
void TSaverSession::DrawFrame() {
  const TRect placement = FramePlacement();
  const TBitmap& output = Generator_->OutputBitmap();
  const bool stretched = FrameIsStretched(placement);
  if (stretched) {
    if (StretchedFrame_.Width() != placement.Width || StretchedFrame_.Height() != placement.Height) {
      StretchedFrame_ = TBitmap(placement.Width, placement.Height, 0);
    }
    StretchDraw(output, StretchedFrame_);
    LastFrame_ = &StretchedFrame_;
  } else {
    LastFrame_ = &output;
  }
  TFrameChange change;
  change.Whole = WholeFrameDue_ || stretched || placement != LastPlacement_;
  change.InPlace = !stretched && !Generator_->RendersIntoOwnMemory();
  if (!change.Whole) change.Rects = Generator_->ChangedRects();
  WholeFrameDue_ = false;
  LastPlacement_ = placement;
  Seams_.Window.DrawFrame(*LastFrame_, placement.Left, placement.Top, change);
  if (Settings_.EveryMonitor && !Windowed_) DrawOnOtherMonitors(*LastFrame_);
  // The weather comes off now, while its pages are at hand, not 32 ms
  // later at the start of the next frame.
  if (Seams_.Window.FrameTakenWhenDrawn()) Generator_->TakeOffWeather();
}

// The same frame on each other monitor, fitted to that monitor's size:
// every monitor shows the scene in step.
void TSaverSession::DrawOnOtherMonitors(const TBitmap& frame) {
  const std::vector<TSize> monitors = Seams_.Window.OtherMonitorSizes();
  OtherMonitorFrames_.resize(monitors.size());
  for (size_t i = 0; i < monitors.size(); ++i) {
    const TRect placement =
        SceneOnMonitor({frame.Width(), frame.Height()}, monitors[i], Settings_.Stretch, Settings_.Proportional);
    const TBitmap* shown = &frame;
    if (placement.Width != frame.Width() || placement.Height != frame.Height()) {
      TBitmap& scaled = OtherMonitorFrames_[i];
      if (scaled.Width() != placement.Width || scaled.Height() != placement.Height) {
        scaled = TBitmap(placement.Width, placement.Height, 0);
      }
      StretchDraw(frame, scaled);
      shown = &scaled;
    }
    Seams_.Window.DrawOnOtherMonitor(i, *shown, placement.Left, placement.Top);
  }
}

void TSaverSession::MouseMoved(int32_t x, int32_t y) {
  if (Windowed_) return;
  if (MouseSkipCount_ > 0) {
    --MouseSkipCount_;
    return;
  }
  if (LastMouseX_ == -1) LastMouseX_ = x;
  if (LastMouseY_ == -1) LastMouseY_ = y;
  const int64_t dx = std::llabs(int64_t{x} - LastMouseX_);
  const int64_t dy = std::llabs(int64_t{y} - LastMouseY_);
  if (dx > 2 || dy > 2) RequestClose();
  LastMouseX_ = x;
  LastMouseY_ = y;
}

void TSaverSession::ButtonPressed() {
  if (!Windowed_) RequestClose();
}

void TSaverSession::KeyPressed() {
  if (!Windowed_) RequestClose();
}

bool TSaverSession::RequestClose() {
  if (Stopped_) return true;
  if (CheckingClose_) return false;
  CheckingClose_ = true;
  const bool allowed = QueryClose(Seams_.ClosePlatform, Seams_.Window, MouseSkipCount_);
  CheckingClose_ = false;
  if (!allowed || Stopped_) return Stopped_;
  CleanUp();
  Seams_.Window.Close();
  return true;
}

void TSaverSession::SetDisplayOff(bool off) { DisplayOff_ = off; }

void TSaverSession::CleanUp() {
  Stopped_ = true;
  // Nothing may still write a sound's file or open a wave in the mixer.
  StopSoundPreparation();
  // Only the target list is deleted: the used slots name the same files,
  // or one this run could not replace, which stays. Names the scene file
  // put in slots behind the used ones are never touched, so a crafted
  // scene cannot have a file of the user's deleted.
  if (!ProjectTempFile_.empty()) Seams_.TempFiles.Delete(ProjectTempFile_);
  for (const std::string& name : TargetNames_) {
    if (!name.empty()) Seams_.TempFiles.Delete(name);
  }
  LastFrame_ = nullptr;
  ReleaseScene();
  if (FullScreen_) {
    FullScreen_ = false;
    if (ScreenSaverRunningSet_) {
      ScreenSaverRunningSet_ = false;
      Seams_.Window.SetScreenSaverRunning(false);
    }
    Seams_.Window.ShowCursor(true);
  }
}

void TSaverSession::StopSoundPreparation() {
  if (SoundsStarted_) Seams_.WavePreparer.Stop();
  SoundsStarted_ = false;
  SoundsPrepared_ = true;
}

// The generator first, then the project it refers to; kept until the
// running Show or frame returns when the close came from inside one.
void TSaverSession::ReleaseScene() {
  if (BusyDepth_ > 0) {
    RetiredGenerator_ = std::move(Generator_);
    RetiredProject_ = std::move(Project_);
  } else {
    Generator_.reset();
    Project_.reset();
  }
}

}  // namespace qx
