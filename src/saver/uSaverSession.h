#pragma once
// One run of the saver: extracts and loads the scene carried by the
// program file, fits it to the screen, animates it one frame per idle call
// paced to 32 ms, plays its ambient sounds and ends on mouse movement, a
// click or a key, after the close check. All state lives in the session;
// the platform comes in through the seams, so the same session runs under
// the Win32 message loop, an SDL loop and a test with a fake clock.
//
// The front end's part: create the window, construct the session, call
// Show once the window is shown, Idle whenever its message
// queue is empty, the input handlers for the window's input, RequestClose
// for a close box, a close message or a termination signal; after the
// session has called ISaverWindow::Close the loop ends.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/uFramePacer.h"
#include "common/uSceneBitmap.h"
#include "common/uTempFiles.h"
#include "config/uSettings.h"
#include "saver/uSaverWindow.h"
#include "scene/uSceneLoad.h"
#include "sound/uSoundScheduler.h"
#include "sound/uWavePreparer.h"

namespace qx {

class IClock;
class ICloseCheckPlatform;
class IMessageBox;
class ISettingsStore;
class IWaveMix;
class IWaveMixFactory;
class TProject;
class TWaveGenerator;

// TSettingsOverrides (config/uSettings.h): settings given on the command
// line (the SDL front end's options); each present one replaces the
// settings file's value.

// The platform as the session sees it. Every seam must outlive the session.
struct TSaverSeams {
  ISaverWindow& Window;
  IClock& Clock;
  ITempFiles& TempFiles;
  IMessageBox& MessageBox;       // shows the project's load failure
  ISettingsStore& Settings;      // the settings file beside the program
  IWaveMixFactory& MixerFactory;
  ICloseCheckPlatform& ClosePlatform;
  // Extracts and opens the sounds; a threaded one keeps them from holding
  // back the first frame. Used by one session at a time.
  IWavePreparer& WavePreparer;
};

class TSaverSession : private ISoundMessagePump, private ITempFiles {
 public:
  // The package entries the session extracts: the project (entry 0) and
  // one sound per slot (entries 2 to 9); entry 1 is never written.
  static constexpr int kFirstSoundEntry = 2;
  static constexpr int kLastEntryExtracted = kFirstSoundEntry + kSoundSlotCount - 1;

  // windowed: the program is named ".EXE" (see Windowed in uStartupDecision):
  // an ordinary window the size of the picture that ignores mouse and keys.
  TSaverSession(const TSaverSeams& seams, std::string programPath, bool windowed,
                TSettingsOverrides overrides = {});
  // The same for a scene the front end has found already (a program's
  // package, or a bare project file): the file is not scanned again.
  TSaverSession(const TSaverSeams& seams, TSceneSource scene, bool windowed, TSettingsOverrides overrides = {});
  // Cleans up like CleanUp when the session was shown and not closed
  // (the window is not told to close), then releases the mixer.
  ~TSaverSession() override;
  TSaverSession(const TSaverSession&) = delete;
  TSaverSession& operator=(const TSaverSession&) = delete;

  // Prepares the run once the window is shown: mixer, settings, package,
  // project, placement, fitting, generator, full screen, sounds, caption.
  // The sounds are only started here: the preparer extracts and opens them
  // while the frames run, and each plays from the first frame after its
  // wave is ready.
  // Returns false when the saver has ended at once instead: the program
  // carries no scene package (or one without entries), the scene failed
  // to load (after the project's own message), an unexpected error (shown
  // through the message box), or a key handled while the sounds started
  // closed it. The session has then cleaned up and closed the window.
  // Raises nothing.
  bool Show();

  // The idle handler: one frame (render, sounds, draw, pace to 32 ms since
  // the previous frame; the first frame never waits). Leaves done false when the loop should call again
  // at once, true when it should wait for the next message: after the
  // session has stopped, while the display is off, and whenever a frame
  // failed (the error is dropped and done keeps the value passed in).
  void Idle(bool& done);

  // Input in client coordinates. Ignored when windowed. The first five
  // mouse-move events (and five after each refused close) are skipped;
  // then a move of more than 2 pixels in either direction since the
  // previous event requests closing.
  void MouseMoved(int32_t x, int32_t y);
  void ButtonPressed();
  void KeyPressed();

  // Any close request (input, close box, close message, termination): runs
  // the close check; when it allows, cleans up (CleanUp) and tells the
  // window to close. Returns whether the session is closed now. Requests
  // while closed or while a check is running do nothing.
  bool RequestClose();

  // While the display is off no frame is rendered or drawn and the idle
  // handler asks to wait for the next message, so the saver costs nothing.
  void SetDisplayOff(bool off);
  bool DisplayOff() const { return DisplayOff_; }

  // Every sound of the run is in memory (or known unusable) and its file
  // deleted, or the session has closed: nothing of the run is left in the
  // temporary directory.
  bool SoundsPrepared() const { return SoundsPrepared_; }
  // Once the sounds are prepared: why some of them could not be written to
  // the temporary directory and which ones ("not enough space in TMPDIR
  // (...) for the scene's sounds: sounds 6, 7 of 8 are missing"); empty
  // when every one was. The run goes on without them; the front end says
  // it where it can without holding up the saver.
  const std::string& SoundWriteFailure() const { return SoundWriteFailure_; }

  // Stopped: CleanUp has run; no frame, input or sound is handled again.
  bool Closed() const { return Stopped_; }
  bool Windowed() const { return Windowed_; }

  // What the front ends and tests look at.
  const TSettings& Settings() const { return Settings_; }
  // The window's outer rectangle as placed by Show.
  const TRect& WindowPlacement() const { return WindowPlacement_; }
  // Where the frame is drawn in the window's client area, and its size
  // (windowed: the stretched frame over the window's outer size).
  TRect FramePlacement() const;
  // The frame last handed to the window; nullptr before the first frame
  // and after closing.
  const TBitmap* Frame() const { return LastFrame_; }
  // The names the package's entries were extracted to ("" for entries that
  // were read past, and for names that kept a file this run could not
  // replace).
  const std::vector<std::string>& TargetNames() const { return TargetNames_; }
  const std::string& ProjectTempFile() const { return ProjectTempFile_; }
  int32_t EntryCount() const { return EntryCount_; }
  const TProject* Project() const { return Project_.get(); }
  const TWaveGenerator* Generator() const { return Generator_.get(); }
  const IWaveMix* Mixer() const { return Mixer_.get(); }
  const TSoundScheduler& Sounds() const { return Scheduler_; }
  int32_t LastMouseX() const { return LastMouseX_; }
  int32_t LastMouseY() const { return LastMouseY_; }
  int32_t MouseSkipCount() const { return MouseSkipCount_; }
  uint32_t LastFrameTick() const { return Pacer_.LastFrameTick(); }

 private:
  class TBusyScope;

  bool ProcessMessages() override;
  // The temporary directory as the sound scheduler sees it: only the files
  // this run extracted.
  std::string Directory() override;
  bool Exists(const std::string& path) override;
  void Delete(const std::string& path) override;

  bool PrepareRun();
  void CreateMixer();
  void ActivateMixer();
  void ReadSettingsWithOverrides();
  void BuildTargetNames();
  void TakeSoundsBesideProject();
  void MapSoundSlots();
  void PlaceWindow();
  void SetUpGenerator();
  void EnterFullScreen();
  void StartSounds();
  std::vector<TWaveRequest> SoundRequests() const;
  bool ExtractSound(const TWaveRequest& request, const TStopFlag& stop);
  void CollectPreparedSounds();
  void StopSoundPreparation();
  void DeleteExtractedSounds();
  void DescribeUnwrittenSounds();
  void EndAtOnce();

  void BindFrameMemory();
  bool FrameIsStretched(const TRect& placement) const;
  void DrawFrame();
  void DrawOnOtherMonitors(const TBitmap& frame);
  void PaceFrame();
  void CleanUp();
  void ReleaseScene();

  TSaverSeams Seams_;
  std::string ProgramPath_;
  bool Windowed_;
  TSettingsOverrides Overrides_;
  TSettings Settings_;

  std::string TempDir_;
  std::string ProjectTempFile_;
  std::optional<TSceneSource> Scene_;
  int32_t EntryCount_ = 0;
  std::vector<std::string> TargetNames_;
  TSize Screen_;
  TRect WindowPlacement_;

  std::unique_ptr<IWaveMix> Mixer_;
  std::unique_ptr<TProject> Project_;
  std::unique_ptr<TWaveGenerator> Generator_;
  TSoundScheduler Scheduler_;
  TFramePacer Pacer_;
  TBitmap StretchedFrame_;
  std::vector<TBitmap> OtherMonitorFrames_;  // the frame scaled to each other monitor
  const TBitmap* LastFrame_ = nullptr;
  // The next frame goes to the screen whole: the first one, one rendered
  // into new memory, one placed elsewhere.
  bool WholeFrameDue_ = true;
  TRect LastPlacement_;

  int32_t LastMouseX_ = -1;
  int32_t LastMouseY_ = -1;
  int32_t MouseSkipCount_ = 5;

  bool Shown_ = false;
  bool Stopped_ = false;
  bool FullScreen_ = false;
  bool ScreenSaverRunningSet_ = false;
  bool CheckingClose_ = false;
  bool DisplayOff_ = false;
  bool FirstFrameDone_ = false;
  bool SoundsStarted_ = false;
  bool SoundsPrepared_ = false;
  // Sounds whose file could not be written: slot and the system's error
  // number, added on the preparer's thread.
  std::mutex UnwrittenLock_;
  std::vector<std::pair<int, int>> UnwrittenSounds_;  // under UnwrittenLock_
  std::string SoundWriteFailure_;
  // Inside Show or a frame: a close requested from the messages
  // handled there keeps the project and generator alive until it returns.
  int BusyDepth_ = 0;
  std::unique_ptr<TProject> RetiredProject_;
  std::unique_ptr<TWaveGenerator> RetiredGenerator_;
};

}  // namespace qx
