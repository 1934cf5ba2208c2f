#pragma once
// The configuration dialog without its controls: the scene's title,
// description and picture, the speed slider with its Reset button, the
// boxes Stretch, Proportional, Sound and "Show the scene on every monitor",
// and Auto Preview, which animates
// the scene in the 243 x 180 picture box. OK writes the settings file;
// Cancel and the close box write nothing.
//
// The model holds the state of every control and renders the picture box
// itself, so a front end (Win32ConfigDialog on Windows, or a test) only
// forwards its controls' events here and shows the state:
//   dialog shown                   Show
//   Auto Preview, Stretch, Proportional, Sound, every monitor clicked
//                                  SetAutoPreview / SetStretch /
//                                  SetProportional / SetSound /
//                                  SetEveryMonitor (new tick)
//   slider moved                   SetSliderPosition (new position)
//   Reset, OK, Cancel clicked      ResetSpeed, Accept, Cancel
//   timer fired (while TimerOn)    PreviewTick
//   dialog closing (any way)       CleanUp
// then, after each call: CloseRequested, TakeFocusRequest, the controls'
// state and the Preview bitmap.
//
// A setter runs the control's handler only when the state changes, whether
// the user or the model's own code changed it (unticking Auto Preview from
// code stops the animation through its handler). An error leaving any
// event goes to the application's standard error box, as the toolkit does
// with an error leaving an event handler; CleanUp swallows its errors.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/uFramePacer.h"
#include "common/uSceneBitmap.h"
#include "config/uSettings.h"
#include "scene/uSceneLoad.h"
#include "sound/uWaveMix.h"

namespace qx {

class IClock;
class IMessageBox;
class ISettingsStore;
class ITempFiles;
class IWaveMixFactory;
class TProject;
class TWaveGenerator;

// What the dialog needs of the application it runs in.
class IConfigApplication {
 public:
  virtual ~IConfigApplication() = default;
  // Asks the application to end; it takes effect once control is back in
  // the message loop.
  virtual void RequestQuit() = 0;
  // Shows an error the way the application shows any error that leaves an
  // event handler (its standard error box).
  virtual void ShowError(const std::string& message) = 0;
};

// Opens the settings store bound to a settings file path.
using TSettingsStoreFactory = std::function<std::unique_ptr<ISettingsStore>(const std::string& path)>;

// Every seam must outlive the dialog.
struct TConfigDialogSeams {
  IMessageBox& MessageBox;  // the dialog's own boxes and the project's load failures
  IClock& Clock;            // the preview's frame pacing
  ITempFiles& TempFiles;
  TSettingsStoreFactory SettingsStores;
  IConfigApplication& Application;
  IWaveMixFactory& MixerFactory;  // the preview sound; created only when the scene has one
  // Replacements of the scene's extraction and load (tests put failures
  // there); left empty, the package's own extraction and the project's load.
  TSceneLoadSteps SceneLoad = {};
};

struct TCheckBoxState {
  bool Checked = false;
  bool Enabled = true;
  bool operator==(const TCheckBoxState&) const = default;
};

class TConfigDialog {
 public:
  static constexpr int32_t kPreviewWidth = 243;
  static constexpr int32_t kPreviewHeight = 180;
  static constexpr int kSliderMax = 20;
  static constexpr int kSliderReset = 10;  // 100 percent
  static constexpr std::string_view kSoundTempFileName = "~QXTemp.wav";
  // The package entry of the preview sound: the scene's first sound.
  static constexpr int kPreviewSoundEntry = 2;
  static constexpr int kPreviewSoundChannel = 0;

  TConfigDialog(const TConfigDialogSeams& seams, std::string programPath);
  virtual ~TConfigDialog();
  TConfigDialog(const TConfigDialog&) = delete;
  TConfigDialog& operator=(const TConfigDialog&) = delete;

  // Extracts and loads the scene, reads the settings and fills the controls.
  void Show();

  void SetAutoPreview(bool ticked);
  void SetStretch(bool ticked);
  void SetProportional(bool ticked);
  void SetSound(bool ticked);
  void SetEveryMonitor(bool ticked);
  // Positions outside 0..20 are taken as the nearest end, as a track bar does.
  void SetSliderPosition(int position);

  // Reset: the slider to 10 (100 percent).
  void ResetSpeed();
  // OK: stops the preview, writes the settings, asks to close. A
  // failed write shows its error and leaves the dialog open.
  void Accept();
  // Cancel: stops the preview and asks to close; writes nothing.
  void Cancel();
  // One preview frame, paced to at most one per 32 ms.
  void PreviewTick();
  // Deletes the sound file, stops the preview and its sound, releases the
  // project and the generator. Errors are swallowed.
  void CleanUp();

  // The controls.
  const TCheckBoxState& Stretch() const { return Stretch_; }
  const TCheckBoxState& Proportional() const { return Proportional_; }
  const TCheckBoxState& Sound() const { return Sound_; }
  const TCheckBoxState& EveryMonitor() const { return EveryMonitor_; }
  const TCheckBoxState& AutoPreview() const { return AutoPreview_; }
  int SliderPosition() const { return SliderPosition_; }
  bool TimerOn() const { return TimerOn_; }
  const std::string& TitleText() const { return TitleText_; }
  const std::string& DescriptionText() const { return DescriptionText_; }
  // The picture box's bitmap, 243 x 180, white until a picture is drawn.
  const TBitmap& Preview() const { return Preview_; }
  // OK or Cancel asked the front end to close the dialog (it then calls
  // CleanUp).
  bool CloseRequested() const { return CloseRequested_; }
  // Whether a handler moved the keyboard focus to the picture panel since
  // the last call.
  bool TakeFocusRequest();

  // What the settings would be stored as now.
  TSettings CurrentSettings() const;
  const std::string& IniFileName() const { return IniFileName_; }
  const std::string& ProjectTempFile() const { return ProjectTempFile_; }
  const std::string& SoundTempFile() const { return SoundTempFile_; }
  const TProject* Project() const { return Project_.get(); }
  const TWaveGenerator* Generator() const { return Generator_.get(); }
  uint32_t PreviewFrameTick() const { return Pacer_.LastFrameTick(); }
  bool PreviewSoundLoaded() const { return Wave_ != 0; }
  bool PreviewSoundPlaying() const { return SoundPlaying_; }

 private:
  // Runs an event, showing an error that leaves it in the standard error box.
  void Dispatch(const std::function<void()>& event);

  void ShowSteps();
  // The package found once, its project and preview sound extracted, the
  // project loaded, each with the dialog's own messages.
  void ReadScene();
  void PreparePreviewSound(const std::string& soundFile);
  void ShowProject();

  // State changes that run the control's handler when the state changes.
  void ChangeTick(TCheckBoxState& box, bool ticked, void (TConfigDialog::*click)());
  void ChangeAutoPreview(bool ticked);
  void ChangeSliderPosition(int position);

  // The handlers.
  void AutoPreviewToggled();
  void StretchToggled();
  void SoundToggled();
  void SpeedMoved();

  void SetPreviewActive(bool active);
  void UpdatePreviewSound();
  void StopPreviewSound();

  TConfigDialogSeams Seams_;
  std::string ProgramPath_;
  std::string ProjectTempFile_;
  std::string SoundTempFile_;
  std::string IniFileName_;

  std::unique_ptr<TProject> Project_;
  std::unique_ptr<TWaveGenerator> Generator_;
  std::unique_ptr<IWaveMix> Mixer_;
  TWaveHandle Wave_ = 0;
  bool SoundPlaying_ = false;

  TCheckBoxState Stretch_;
  TCheckBoxState Proportional_;
  TCheckBoxState Sound_;
  TCheckBoxState EveryMonitor_;
  TCheckBoxState AutoPreview_;
  int SliderPosition_ = 0;
  bool TimerOn_ = false;
  std::string TitleText_;
  std::string DescriptionText_;
  TBitmap Preview_;
  TFramePacer Pacer_;
  bool CloseRequested_ = false;
  bool FocusRequested_ = false;
};

}  // namespace qx
