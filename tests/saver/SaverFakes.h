#pragma once
// Stand-ins for the saver's seams: a clock the test moves, a temporary
// directory of the test's own, a settings store in memory, a window and a
// mixer that record what they are asked, and a close-check platform whose
// every answer the test sets.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "common/uClock.h"
#include "common/uTempFiles.h"
#include "config/uSettingsStore.h"
#include "saver/uCloseCheck.h"
#include "saver/uSaverWindow.h"
#include "sound/uWaveMix.h"
#include "sound/uWaveMixFactory.h"
#include "sound/uWavePreparer.h"

namespace qx::test {

// Time moves only when the test or a sleep moves it.
class TFakeClock : public IClock {
 public:
  explicit TFakeClock(uint32_t now = 100000) : Now(now) {}
  uint32_t TickCount() override { return Now; }
  void Sleep(uint32_t milliseconds) override {
    Sleeps.push_back(milliseconds);
    Now += milliseconds;
  }
  uint32_t Now;
  std::vector<uint32_t> Sleeps;
};

// The temporary directory is a fresh directory of the test. Like the
// platforms' own: a link is no regular file, and deleting removes the name
// itself (a link, never what it points to), never a directory.
class TDirectoryTempFiles : public ITempFiles {
 public:
  std::string Directory() override { return Dir.Path().string() + "/"; }
  bool Exists(const std::string& path) override {
    std::error_code ignored;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored));
  }
  void Delete(const std::string& path) override {
    std::error_code ignored;
    const auto status = std::filesystem::symlink_status(path, ignored);
    const bool readOnly = (status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
    if (!std::filesystem::is_directory(status) && !(KeepsReadOnlyFiles && readOnly)) {
      std::filesystem::remove(path, ignored);
    }
    Deleted.push_back(path);
  }
  // The names of the files left in the directory.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir.Path())) names.insert(entry.path().filename().string());
    return names;
  }
  TTempDir Dir;
  std::vector<std::string> Deleted;
  // As DeleteFileA does: a read-only file is not deleted.
  bool KeepsReadOnlyFiles = false;
};

class TMemorySettingsStore : public ISettingsStore {
 public:
  std::optional<std::string> Read(const std::string& section, const std::string& key) override {
    const auto found = Values.find(section + "/" + key);
    if (found == Values.end()) return std::nullopt;
    return found->second;
  }
  bool Write(const std::string& section, const std::string& key, const std::string& value) override {
    Values[section + "/" + key] = value;
    return true;
  }
  std::string Path() const override { return "memory.ini"; }
  std::map<std::string, std::string> Values;  // "Config/Stretch" -> "0"
};

// Records every call as a line of text; keeps a copy of the last frame.
class TRecordingSaverWindow : public ISaverWindow {
 public:
  TSize PrimaryScreenSize() override { return Screen; }
  void Place(const TRect& outer) override {
    Outer = outer;
    Log("Place " + std::to_string(outer.Left) + " " + std::to_string(outer.Top) + " " +
        std::to_string(outer.Width) + " " + std::to_string(outer.Height));
    if (OnPlace) OnPlace();
  }
  TSize OuterSize() override { return {Outer.Width, Outer.Height}; }
  void EnterFullScreen() override { Log("EnterFullScreen"); }
  void ShowCursor(bool show) override { Log(show ? "ShowCursor" : "HideCursor"); }
  void SetScreenSaverRunning(bool running) override { Log(running ? "SaverRunning on" : "SaverRunning off"); }
  void SetCaption(const std::string& caption) override { Log("Caption " + caption); }
  void DrawFrame(const TBitmap& frame, int32_t x, int32_t y) override {
    ++Draws;
    LastFrame = frame;
    LastX = x;
    LastY = y;
    if (OnDraw) OnDraw();
  }
  void ProcessMessages() override {
    ++MessagePumps;
    if (OnProcessMessages) OnProcessMessages();
  }
  void Close() override { Log("Close"); ++Closes; }

  bool Logged(const std::string& line) const {
    for (const auto& entry : Calls) {
      if (entry == line) return true;
    }
    return false;
  }

  TSize Screen{320, 240};
  TRect Outer;
  std::vector<std::string> Calls;
  int Draws = 0;
  int Closes = 0;
  int MessagePumps = 0;
  TBitmap LastFrame;
  int32_t LastX = 0;
  int32_t LastY = 0;
  std::function<void()> OnPlace;
  std::function<void()> OnDraw;
  std::function<void()> OnProcessMessages;

 private:
  void Log(const std::string& line) { Calls.push_back(line); }
};

// A mixer that opens any existing file and remembers each play.
class TRecordingMixer : public IWaveMix {
 public:
  struct TPlay {
    int Channel;
    TWaveHandle Wave;
    uint32_t Flags;
    uint32_t LoopCount;
  };
  void SetChannels(uint32_t mask) override { Channels = mask; }
  void SetActivated(bool activated) override { Activated = activated; }
  TWaveHandle OpenWave(const std::string& fileName) override {
    if (!std::filesystem::is_regular_file(fileName)) throw EWaveMixError("cannot open " + fileName);
    if (Unreadable.count(fileName)) throw EWaveMixError(fileName + ": not a wave");
    Opened.push_back(fileName);
    return static_cast<TWaveHandle>(Opened.size());
  }
  void Play(int channel, TWaveHandle wave, uint32_t flags, uint32_t loopCount) override {
    Plays.push_back({channel, wave, flags, loopCount});
  }
  bool ChannelPlaying(int) override { return false; }
  void StopChannel(int) override {}

  uint32_t Channels = 0;
  bool Activated = false;
  std::set<std::string> Unreadable;
  std::vector<std::string> Opened;
  std::vector<TPlay> Plays;
};

// Hands out one recording mixer (kept reachable for the test), or fails.
class TRecordingMixerFactory : public IWaveMixFactory {
 public:
  std::unique_ptr<IWaveMix> Create(const TMixConfig& config) override {
    Configs.push_back(config);
    if (Fail) throw EWaveMixError("no output device");
    auto mixer = std::make_unique<TRecordingMixer>();
    Mixer = mixer.get();
    return mixer;
  }
  bool Fail = false;
  std::vector<TMixConfig> Configs;
  TRecordingMixer* Mixer = nullptr;
};

// Prepares on the test's thread: at once, or, while Hold is set, only when
// the test calls Release, as a slow preparation would finish at a moment
// of its own.
class THeldWavePreparer : public IWavePreparer {
 public:
  void Start(IWaveMix& mixer, std::vector<TWaveRequest> requests, TWaveFileMaker makeFile) override {
    ++Starts;
    Mixer_ = &mixer;
    Pending_ = std::move(requests);
    MakeFile_ = std::move(makeFile);
    if (!Hold) Release();
  }
  std::optional<TPreparedWave> TakeReady() override {
    if (Ready_.empty()) return std::nullopt;
    TPreparedWave next = Ready_.front();
    Ready_.erase(Ready_.begin());
    return next;
  }
  bool Finished() override { return Pending_.empty() && Ready_.empty(); }
  void Stop() override {
    ++Stops;
    Pending_.clear();
    Ready_.clear();
    Mixer_ = nullptr;
  }
  // Prepares everything started and not yet prepared.
  void Release() {
    const TStopFlag never;
    for (const TWaveRequest& request : Pending_) {
      if (auto prepared = PrepareWave(*Mixer_, request, MakeFile_, never)) Ready_.push_back(*prepared);
    }
    Pending_.clear();
  }
  bool Hold = false;
  int Starts = 0;
  int Stops = 0;

 private:
  IWaveMix* Mixer_ = nullptr;
  std::vector<TWaveRequest> Pending_;
  TWaveFileMaker MakeFile_;
  std::vector<TPreparedWave> Ready_;
};

// Every answer of the close check's platform is set by the test; each call
// is logged; ThrowAt names a call that raises instead.
class TFakeClosePlatform : public ICloseCheckPlatform {
 public:
  int32_t PlatformId() override {
    Step("PlatformId");
    return Platform;
  }
  TKey OpenCurrentUserKey(std::string_view subKey) override {
    Step("OpenKey " + std::string(subKey));
    return KeyExists ? &Key_ : nullptr;
  }
  TRegistryDword ReadDword(TKey key, std::string_view valueName) override {
    Step("ReadDword " + std::string(valueName));
    if (key != &Key_) throw std::logic_error("unknown key");
    return UsePassword;
  }
  void CloseKey(TKey key) override {
    Step("CloseKey");
    if (key != &Key_) throw std::logic_error("unknown key");
  }
  std::string SystemDirectory() override {
    Step("SystemDirectory");
    return SystemDir;
  }
  TLibrary LoadLibrary(const std::string& path) override {
    Step("LoadLibrary " + path);
    return LibraryExists ? &Library_ : nullptr;
  }
  std::optional<bool> CallVerifyEntry(TLibrary library, std::string_view entryName) override {
    Step("CallVerify " + std::string(entryName));
    if (library != &Library_) throw std::logic_error("unknown library");
    if (!EntryExists) return std::nullopt;
    return Verified;
  }
  void FreeLibrary(TLibrary library) override {
    Step("FreeLibrary");
    if (library != &Library_) throw std::logic_error("unknown library");
  }
  void ShowCursor(bool show) override { Step(show ? "ShowCursor" : "HideCursor"); }

  int32_t Platform = 2;
  bool KeyExists = true;
  TRegistryDword UsePassword{TRegistryReadStatus::Found, 1};
  std::string SystemDir = "C:\\WINDOWS\\SYSTEM";
  bool LibraryExists = true;
  bool EntryExists = true;
  bool Verified = true;
  std::string ThrowAt;  // a call's first word, e.g. "CallVerify"
  std::vector<std::string> Calls;

 private:
  void Step(const std::string& call) {
    Calls.push_back(call);
    if (!ThrowAt.empty() && call.rfind(ThrowAt, 0) == 0) throw std::runtime_error("failed: " + call);
  }
  int Key_ = 0;
  int Library_ = 0;
};

}  // namespace qx::test
